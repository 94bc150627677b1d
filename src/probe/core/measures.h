// How far a result lies from the exact sum, and how hard the sum is: each
// measure computed here once, so that every format only renders it.
#pragma once

#include "core/ulps.h"

namespace probe {

// A row's measures against the exact sum. Each is NaN where it has no
// value: the bounds where the exact sum is not finite, and every measure
// where it is NaN.
struct measures {
    // result - exact; where the exact sum is not finite, as error_ulp.
    scaled error;
    scaled error_ulp;  // in ulps of the exact sum, in the row's format
    scaled relative;
    scaled bound;      // the absolute error bound
    scaled bound_ulp;  // the same in ulps of the exact sum, in the row's format
};

// `precision`: the significand bits of the format the row's result is read
// in (ulps.h).
measures measures_of(double result, double bound, double exact, int precision = binary64_precision);

// Whether the errors read best in ulps: not where the exact sum is 0, whose
// ulp is the smallest subnormal, nor where it is not finite.
bool errors_in_ulps(double exact);

// The sum of magnitudes over the magnitude of the exact sum: infinite where
// the sum cancels to 0 or overflows, NaN where it is NaN.
double condition_number(double magnitudes, double exact);

// How far reading the values moved their sum: the exact sum of the values
// read against the decimal sum of the numbers as written, rounded once.
struct input_rounding {
    scaled absolute;
    scaled ulp;
    scaled relative;
};

input_rounding input_rounding_of(double exact, double decimal);

}  // namespace probe
