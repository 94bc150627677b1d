// Runs of binary64 additions in XMM registers on running sums the caller
// keeps, each rounded once under MXCSR as sum_xmm rounds it.
#pragma once

#include <cstdint>

namespace xmm {

// Two runs at once, sums[0] over `first` upwards and sums[1] from `second`
// by `second_step` elements (1 upwards, -1 downwards), each the same bits as
// sum_xmm's additions on its own. Two chains of additions keep the unit busy
// where one waits out every addition's latency. A count below 1 changes
// nothing.
void add_two_runs(double sums[2], const double* first, const double* second,
                  std::int32_t second_step, std::int32_t count);

// Four runs at once, sums[k] over runs[k] upwards, each the same bits as
// sum_xmm's additions on its own.
void add_four_runs(double sums[4], const double* const runs[4], std::int32_t count);

}  // namespace xmm
