// Errors measured in units in the last place, also where they lie beyond the
// binary64 range.
#pragma once

namespace probe {

// The significand bits of the format a result is read in: binary64's, or
// binary32's for the float units and x87-24.
inline constexpr int binary64_precision = 53;
inline constexpr int binary32_precision = 24;

// The unit in the last place of a finite x as a power of two, 2^ulp_exponent(x),
// in the format of `precision` bits: binary64, or binary32 (with its own
// subnormal range).
int ulp_exponent(double x, int precision = binary64_precision);

// A number as d * 2^scale, for what may lie past the binary64 range.
struct scaled {
    double d = 0;
    int scale = 0;
};

// result - reference, computed in halves where it could overflow.
scaled difference_of(double result, double reference);

// result - reference in units in the last place of the reference, in the
// format of `precision` bits: 0 when they agree, infinite when only one is
// finite, NaN when only one is NaN.
scaled error_in_ulps(double result, double reference, int precision = binary64_precision);

// (result - reference) / |reference|: 0 when they agree, infinite when the
// reference is 0 and the result is not, NaN when the reference is not
// finite and the result differs from it.
scaled relative_error(double result, double reference);

}  // namespace probe
