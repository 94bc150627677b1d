// Summation kernels: add a run of binary64 values in index order, starting
// from +0.0, with the running sum held in one arithmetic unit.
//
// A count below 1 returns +0.0 without reading memory, so `values` may then
// be null.
#pragma once

#include <cstdint>

// Running sum in one x87 register: each addition is rounded to the x87
// precision control's width with the extended exponent range, and the sum is
// narrowed to binary64 once, when it is returned.
double sum_fpu(const double* values, std::int32_t count);

// Running sum in the low lane of an XMM register: each addition is rounded to
// binary64 under the MXCSR rounding mode.
double sum_xmm(const double* values, std::int32_t count);

// Like sum_fpu, but each partial sum is stored to binary64 and loaded back,
// so every addition is rounded twice: to the x87 precision, then to
// binary64. This is what x87 code does when it keeps its sum in memory.
double sum_fpu_spill(const double* values, std::int32_t count);

// Each element rounded to binary32 (under MXCSR), then summed in binary32 in
// the low lane of an XMM register; the binary32 result widens exactly.
float sum_xmm_binary32(const double* values, std::int32_t count);
