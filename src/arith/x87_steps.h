// Single x87 additions on a running sum that the caller keeps, for tools that
// look at every step: the 80-bit register image is stored and loaded whole,
// so keeping it in memory changes nothing. Each runs under the precision
// control in force.
#pragma once

#include <cstdint>

namespace x87 {

// The x87 register format: a 64-bit significand with an explicit integer
// bit, then sign and 15-bit exponent (bias 16383).
struct extended {
    std::uint64_t significand = 0;
    std::uint16_t sign_exponent = 0;
};

// sum + x, rounded to the precision control, with the x87's exponent range.
extended add(const extended& sum, double x);

// The sum rounded once to binary64, as the kernels return it.
double to_binary64(const extended& sum);

// The spilled step: sum + x rounded to the precision control, then stored
// to binary64.
double add_stored(double sum, double x);

// A run of additions, the sum kept in st(0) throughout as sum_fpu keeps it:
// the same bits as `add` on each value in turn, at a register's speed. A
// count below 1 changes nothing.
extended add_run(const extended& sum, const double* values, std::int32_t count);

// The same for the spilled sum: each partial sum stored to binary64.
double add_run_stored(double sum, const double* values, std::int32_t count);

// Two runs at once, sums[0] over `first` upwards and sums[1] from `second`
// by `second_step` elements (1 upwards, -1 downwards), each the same bits as
// add_run on its own. Two chains of additions keep the unit busy where one
// waits out every addition's latency. A count below 1 changes nothing.
void add_two_runs(extended sums[2], const double* first, const double* second,
                  std::int32_t second_step, std::int32_t count);

// Four runs at once, sums[k] over runs[k] upwards, each the same bits as
// add_run on its own: twice the additions in flight again.
void add_four_runs(extended sums[4], const double* const runs[4], std::int32_t count);

}  // namespace x87
