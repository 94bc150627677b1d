// Errors measured in units in the last place, also where they lie beyond the
// binary64 range.
#pragma once

namespace probe {

// The unit in the last place of a finite x as a power of two: 2^ulp_exponent(x).
int ulp_exponent(double x);

// A number as d * 2^scale, for what may lie past the binary64 range.
struct scaled {
    double d = 0;
    int scale = 0;
};

// result - reference, computed in halves where it could overflow.
scaled difference_of(double result, double reference);

// result - reference in units in the last place of the reference: 0 when
// they agree, infinite when only one is finite, NaN when only one is NaN.
scaled error_in_ulps(double result, double reference);

// (result - reference) / |reference|: 0 when they agree, infinite when the
// reference is 0 and the result is not, NaN when the reference is not
// finite and the result differs from it.
scaled relative_error(double result, double reference);

}  // namespace probe
