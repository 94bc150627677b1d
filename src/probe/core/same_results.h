// Configurations whose result another's is, bit for bit, on values where a
// theorem says so; the analysis then copies that row rather than adding
// the values again.
#pragma once

#include <optional>
#include <span>

#include "core/configuration.h"

namespace probe {

// The configuration whose result `config`'s is on values whose exact sum
// of magnitudes, rounded, is `magnitudes` (infinite or NaN where a value
// is), and whose smallest nonzero magnitude is `smallest` (0 where that is
// not known), or none.
//
// x87-53 and xmm adding one at a time. Under 53-bit precision control each
// x87 addition rounds the exact sum of its operands once, to nearest even,
// to 53 bits, as addsd does; the two differ only where the result leaves
// binary64's exponent range.
//  - Below it they agree: a sum of two binary64 values is a multiple of
//    2^-1074, and under 2^-1022 it has at most 52 significant bits, exact
//    in both.
//  - Above it x87 keeps a finite sum where addsd makes an infinity. No
//    partial sum gets there when every value is finite and their
//    magnitudes sum to less than 2^1022: each partial sum is at most that
//    times (1 + 2^-53)^n, under 2 for any count of 32 bits.
//  So, step by step, both running sums hold the same binary64 value, and
//  x87's last rounding to binary64 changes nothing.
//
// A flush-to-zero unit and the same unit without it, by any method: every
// method adds and subtracts values and its own sums (OpenBLAS's ddot also
// multiplies by 1), and flush-to-zero acts only on a subnormal operand or
// result. Where every nonzero value is at least 2^-970 (binary64) or
// 2^-103 (read as binary32), each is a multiple of the format's smallest
// normal q (2^-1022, 2^-126), as its ulp is: so is every sum and difference
// of such multiples, and so is its rounding, which is exact below 2^53 q
// and a multiple of an ulp of at least q above. A multiple of q is 0 or at
// least q, normal: no operand or result of either unit is subnormal, and
// the two make the same steps.
std::optional<configuration> same_result_as(const configuration& config, double magnitudes,
                                            double smallest = 0);

// The smallest magnitude of a value that is neither 0 nor NaN; infinite
// where there is none.
double smallest_magnitude(std::span<const double> values);

}  // namespace probe
