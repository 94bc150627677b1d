// Eigen's sum() of a vector, as Eigen 3.4 vectorises it
// (Eigen/src/Core/Redux.h, redux_impl for LinearVectorizedTraversal
// without unrolling, which every dynamic-size vector takes).
//
// With packets of P values (2 doubles in SSE2, 4 with AVX; twice as many
// floats) and the first aligned index h (0 for Eigen's own vectors, which
// it allocates aligned; for a Map over other memory, where that memory's
// address puts it): the packets from h on are summed in two accumulators,
// the first two packets as they are, then the next two added to them lane
// by lane; the accumulators are added, a last odd packet added to that,
// and the lanes summed by halves, lower + upper (predux, SSE and AVX
// PacketMath.h); then the h values before the aligned part are added one
// by one, then the values after it. Without a whole packet after h, the
// values are added one by one from the first, not from +0; an empty vector
// sums to +0.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

namespace probe {

template <class Unit>
class eigen_state {
    using value = typename Unit::value;

public:
    // `lanes` values in a packet; `head` the first aligned index, below lanes.
    eigen_state(std::size_t lanes, std::size_t head, std::size_t count)
        : lanes_(lanes),
          head_(std::min(head, count)),
          aligned_end_(head_ + (count - head_) / lanes * lanes),
          paired_end_(head_ + (count - head_) / (2 * lanes) * (2 * lanes)) {}

    void add(std::span<const double> x) {
        for (const double element : x) {
            const std::size_t at = seen_++;
            // Values held until the packets are summed: at most a packet's
            // worth before them and after them, or all of a short vector.
            if (at < head_ || at >= aligned_end_ || aligned_end_ == head_) {
                (at < head_ ? head_values_ : later_).push_back(element);
                continue;
            }
            forming_.push_back(Unit::from(element));
            if (forming_.size() < lanes_) continue;
            const std::size_t packet = (at + 1 - head_) / lanes_ - 1;  // from 0
            if (packet < 2) {
                (packet == 0 ? r0_ : r1_) = forming_;
            } else if (at < paired_end_) {
                add_packet(packet % 2 == 0 ? r0_ : r1_, forming_);
            } else {
                odd_ = forming_;
            }
            forming_.clear();
        }
    }

    value result() const {
        if (seen_ == 0) return Unit::from(0.0);
        if (aligned_end_ == head_) {
            // Too short for a packet: one by one from the first value.
            std::vector<double> all = head_values_;
            all.insert(all.end(), later_.begin(), later_.end());
            value sum = Unit::from(all[0]);
            for (std::size_t i = 1; i < all.size(); ++i) sum = Unit::add(sum, Unit::from(all[i]));
            return sum;
        }
        std::vector<value> r0 = r0_;
        if (!r1_.empty()) {
            add_packet(r0, r1_);
            if (!odd_.empty()) add_packet(r0, odd_);
        }
        for (std::size_t half = lanes_ / 2; half >= 1; half /= 2) {
            for (std::size_t j = 0; j < half; ++j) r0[j] = Unit::add(r0[j], r0[j + half]);
        }
        value sum = r0[0];
        // cppcheck-suppress useStlAlgorithm
        for (const double element : head_values_) sum = Unit::add(sum, Unit::from(element));
        // cppcheck-suppress useStlAlgorithm
        for (const double element : later_) sum = Unit::add(sum, Unit::from(element));
        return sum;
    }

private:
    static void add_packet(std::vector<value>& into, const std::vector<value>& p) {
        for (std::size_t j = 0; j < into.size(); ++j) into[j] = Unit::add(into[j], p[j]);
    }

    std::size_t lanes_;
    std::size_t head_;
    std::size_t aligned_end_;  // the packets are [head_, aligned_end_)
    std::size_t paired_end_;   // the pairs of packets end here; one packet may follow
    std::size_t seen_ = 0;
    std::vector<double> head_values_;
    std::vector<double> later_;  // after the packets, or all of a short vector after the head
    std::vector<value> forming_;
    std::vector<value> r0_;
    std::vector<value> r1_;
    std::vector<value> odd_;
};

}  // namespace probe
