// Running sums of the sorted orders on one x87 register unit and one
// binary64 SSE2 unit, in all four orders, or in the two that the smallest
// first merge serves (ascending and abs-ascending) or the largest first
// (descending and abs-descending), made in the loop that merges the
// magnitude orders. A merge step waits on the one before it, and a running
// sum on its last addition; in one loop, on x86-64, the additions take
// little more than the merges' own time, where passes of their own over
// the merged pieces took as long again. Each sum is the bits of its unit's
// running sum (running_sum.h) over its order.
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "arith/x87_steps.h"
#include "core/configuration.h"
#include "core/magnitude_merge.h"
#include "core/units.h"

namespace probe {

class sorted_running_sums {
public:
    // Which of the sorted orders (orders.h) are summed here.
    enum class orders { all, rising, falling };

    // The recursive sums of `x87` and of `xmm` (sums_alongside, each of its
    // kind of unit), either of them null for none.
    sorted_running_sums(const configuration* x87, const configuration* xmm, orders summed);

    // Whether order k of sorted_orders is summed, and so its merge made, here.
    bool sums(std::size_t k) const {
        return summed_ == orders::all || (summed_ == orders::rising) == (k % 2 == 0);
    }

    // The next piece of each order: `ascending` and `descending`, which is
    // read backwards (the last value first); the magnitude orders merged
    // into `smallest` and `largest` as they are summed, where they are.
    void add(std::span<const double> ascending, std::span<const double> descending,
             magnitude_merge& smallest_first, double* smallest, magnitude_merge& largest_first,
             double* largest);

    // Each unit's sums in the orders of sorted_orders; those not summed +0.
    std::array<double, 4> x87_results() const;
    std::array<double, 4> xmm_results() const;

private:
    // The pieces' sums in passes of their own, once any merging is done.
    void add_merged(std::span<const double> ascending, std::span<const double> descending,
                    const double* smallest, const double* largest, std::size_t from);

    const unit_facts* x87_;
    const unit_facts* xmm_;
    orders summed_;
    x87::extended registers_[4]{};  // +0
    double xmm_sums_[4]{};
};

}  // namespace probe
