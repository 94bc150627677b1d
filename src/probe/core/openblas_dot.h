// OpenBLAS's ddot of an array and a vector of ones, as numpy.dot(a, ones)
// and a @ ones reach it, with the kernel OpenBLAS 0.3.21 runs on Haswell
// and Zen (kernel/x86_64/ddot.c, ddot_microk_haswell-2.c).
//
// Up to dot_threaded_above values, one thread sums them all: the first
// n & -16 in four accumulators of four lanes from +0 (an FMA with 1, so one
// rounding, as an addition), then each accumulator's upper half added to
// its lower, then (a1 + a0) and (a3 + a2), their sum, and the two lanes
// added by a horizontal add; the values after the last block are then
// added one by one. Above it the values are cut into T contiguous chunks,
// the first n % T one value longer, each summed so; the chunks' sums are
// added in thread order to a sum that starts at +0.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "core/partition_schemes.h"

namespace probe {

inline constexpr std::size_t dot_threaded_above = 10000;

template <class Unit>
class openblas_dot_state {
    using value = typename Unit::value;
    static constexpr std::size_t block = 16;  // four registers of four lanes

public:
    openblas_dot_state(unsigned threads, std::size_t count)
        : chunks_(count > dot_threaded_above && threads > 1 ? static_chunk_sizes(count, threads)
                                                            : std::vector<std::size_t>{count}),
          threaded_(chunks_.size() > 1) {
        start_chunk();
    }

    void add(std::span<const double> x) {
        for (std::size_t i = 0; i < x.size();) {
            // The last chunk takes any values past the count.
            if (taken_ == chunks_[chunk_] && chunk_ + 1 < chunks_.size()) {
                partials_.push_back(chunk_sum());
                ++chunk_;
                start_chunk();
            }
            // Whole blocks at once where the registers take them, as the
            // kernel's loop does; the step below takes each of the rest.
            if (taken_ % block == 0 && taken_ + block <= blocked_ && i + block <= x.size()) {
                const std::size_t blocks = std::min(blocked_ - taken_, x.size() - i) / block;
                for (std::size_t b = 0; b < blocks; ++b, i += block) {
                    for (std::size_t k = 0; k < block; ++k)
                        acc_[k] = Unit::add(acc_[k], Unit::from(x[i + k]));
                }
                taken_ += blocks * block;
                if (taken_ == blocked_) dot_ = fold();
                continue;
            }
            const double element = x[i++];
            if (taken_ < blocked_) {
                value& lane = acc_[taken_ % block];
                lane = Unit::add(lane, Unit::from(element));
                if (++taken_ == blocked_) dot_ = fold();
            } else {
                dot_ = Unit::add(dot_, Unit::from(element));
                ++taken_;
            }
        }
    }

    value result() const {
        if (!threaded_) return chunk_sum();
        value shared = Unit::from(0.0);
        // cppcheck-suppress useStlAlgorithm
        for (const value& partial : partials_) shared = Unit::add(shared, partial);
        shared = Unit::add(shared, chunk_sum());
        // Threads whose chunks a short input never reached add their +0.
        for (std::size_t t = chunk_ + 1; t < chunks_.size(); ++t)
            shared = Unit::add(shared, Unit::from(0.0));
        return shared;
    }

private:
    void start_chunk() {
        taken_ = 0;
        blocked_ = chunks_[chunk_] & ~(block - 1);
        acc_.fill(Unit::from(0.0));
        dot_ = Unit::from(0.0);
    }

    // Register r holds lanes 4r to 4r + 3; its upper half is added to its
    // lower, then the registers in pairs, then the pairs, then the lanes.
    value fold() const {
        std::array<value, 8> halves{};
        for (std::size_t r = 0; r < 4; ++r) {
            for (std::size_t j = 0; j < 2; ++j)
                halves[2 * r + j] = Unit::add(acc_[4 * r + 2 + j], acc_[4 * r + j]);
        }
        std::array<value, 2> sum{};
        for (std::size_t j = 0; j < 2; ++j) {
            const value low = Unit::add(halves[2 + j], halves[j]);
            const value high = Unit::add(halves[6 + j], halves[4 + j]);
            sum[j] = Unit::add(high, low);
        }
        return Unit::add(sum[0], sum[1]);
    }

    // A chunk that a short input ended inside its blocks folds what it holds.
    value chunk_sum() const { return taken_ > 0 && taken_ < blocked_ ? fold() : dot_; }

    std::vector<std::size_t> chunks_;
    bool threaded_;
    std::size_t chunk_ = 0;
    std::size_t taken_ = 0;    // of the current chunk
    std::size_t blocked_ = 0;  // its values that go to the registers
    std::array<value, block> acc_{};
    value dot_{};
    std::vector<value> partials_;
};

}  // namespace probe
