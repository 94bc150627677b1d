// The values of an ascending array in order of magnitude, a piece at a
// time, for the sorted orders (orders.h) and the sums made beside them.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

namespace probe {

// Its negative run read backwards merged with its positive run.
class magnitude_merge {
public:
    magnitude_merge(std::span<const double> ascending, bool largest_first)
        : ascending_(ascending), largest_first_(largest_first) {
        // Negatives, -0 and -NaN included, come first in the total order.
        const auto positive = std::partition_point(ascending.begin(), ascending.end(),
                                                   [](double x) { return std::signbit(x); });
        const auto split = static_cast<std::size_t>(positive - ascending.begin());
        negatives_left_ = split;
        positives_left_ = ascending.size() - split;
        negative_ = largest_first ? 0 : split - 1;  // wraps when there are none
        positive_ = largest_first ? ascending.size() - 1 : split;
        inward_ = largest_first ? 1 : std::size_t(0) - 1;
    }

    // Writes the next `count` values, no more than are left, to `out`.
    void take(double* out, std::size_t count) {
        std::size_t filled = 0;
        while (filled < count && both_runs_left() != 0) {
            const std::size_t room = std::min(count - filled, both_runs_left());
            for (std::size_t k = 0; k < room; ++k) out[filled++] = step();
        }
        // Then the rest of one run, in its direction.
        for (; filled < count && negatives_left_ != 0; --negatives_left_, negative_ += inward_) {
            out[filled++] = ascending_[negative_];
        }
        for (; filled < count && positives_left_ != 0; --positives_left_, positive_ -= inward_) {
            out[filled++] = ascending_[positive_];
        }
    }

    // The same for two merges at once: each step waits on the one before
    // it, so two independent ones in one loop take little longer than one.
    static void take(magnitude_merge& a, double* a_out, magnitude_merge& b, double* b_out,
                     std::size_t count) {
        std::size_t filled = 0;
        while (filled < count && a.both_runs_left() != 0 && b.both_runs_left() != 0) {
            const std::size_t room =
                std::min({count - filled, a.both_runs_left(), b.both_runs_left()});
            for (std::size_t k = 0; k < room; ++k, ++filled) {
                a_out[filled] = a.step();
                b_out[filled] = b.step();
            }
        }
        a.take(a_out + filled, count - filled);
        b.take(b_out + filled, count - filled);
    }

    // For a loop that takes the steps itself: how many it may take before
    // either run ends, where the next of each run is, and the steps taken.
    std::size_t both_runs_left() const { return std::min(negatives_left_, positives_left_); }
    const double* next_negative() const { return ascending_.data() + negative_; }
    const double* next_positive() const { return ascending_.data() + positive_; }
    void stepped(std::size_t steps, std::size_t negatives) {
        negatives_left_ -= negatives;
        positives_left_ -= steps - negatives;
        negative_ += inward_ * negatives;
        positive_ -= inward_ * (steps - negatives);
    }

private:
    // One value while both runs have some. The choice is made without a
    // branch, which a merge of random values would mispredict half the time.
    double step() {
        // Shifted out, the signs leave the magnitudes, negative below
        // positive; a negative's key never equals a positive's.
        const auto n = std::bit_cast<std::uint64_t>(ascending_[negative_]);
        const auto p = std::bit_cast<std::uint64_t>(ascending_[positive_]);
        const std::uint64_t nk = n << 1;
        const std::uint64_t pk = p << 1 | 1;
        const bool take_negative = largest_first_ ? nk > pk : nk < pk;
        const std::size_t taken = take_negative ? 1 : 0;
        const std::uint64_t mask = std::uint64_t{0} - taken;
        negative_ += inward_ & static_cast<std::size_t>(mask);
        positive_ -= inward_ & ~static_cast<std::size_t>(mask);
        negatives_left_ -= taken;
        positives_left_ -= 1 - taken;
        return std::bit_cast<double>((n & mask) | (p & ~mask));
    }

    std::span<const double> ascending_;
    bool largest_first_;
    // Negatives grow in magnitude towards the start, positives towards the
    // end: smallest first reads both outwards from the split, largest first
    // inwards from the ends.
    std::size_t negatives_left_ = 0;
    std::size_t positives_left_ = 0;
    std::size_t negative_ = 0;
    std::size_t positive_ = 0;
    std::size_t inward_ = 1;
};

}  // namespace probe
