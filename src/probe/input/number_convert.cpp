#include <fast_float/fast_float.h>

#include "input/number_stages.h"

namespace probe::number_stages {

// fast_float's from_chars_advanced after its scan, by D. Lemire and
// contributors (MIT): Clinger's fast path where the digits and the power of
// ten are both exact binary64, Lemire's 128-bit product otherwise, and the
// big-integer comparison when that cannot settle the rounding. The reader
// keeps the scan's significand and exponent for the exactness proof and
// the decimal sum, so the conversion starts from them, not from the text.
double nearest_binary64(const fast_float::parsed_number_string& pns) {
    using format = fast_float::binary_format<double>;
    if (double magnitude = 0; clinger_fast_path(pns, magnitude)) return magnitude;
    if (pns.exponent >= 0 && pns.exponent <= format::max_exponent_fast_path() &&
        !pns.too_many_digits && pns.mantissa <= format::max_mantissa_fast_path(pns.exponent) &&
        !fast_float::detail::rounds_to_nearest()) {
        // Under another rounding mode only a product of exact factors is safe.
        if (pns.mantissa == 0) return 0;
        return static_cast<double>(pns.mantissa) * format::exact_power_of_ten(pns.exponent);
    }
    fast_float::adjusted_mantissa am =
        fast_float::compute_float<format>(pns.exponent, pns.mantissa);
    if (pns.too_many_digits && am.power2 >= 0) {
        // The digits past 19 may carry the rounding one way or the other.
        if (am != fast_float::compute_float<format>(pns.exponent, pns.mantissa + 1)) {
            am = fast_float::compute_error<format>(pns.exponent, pns.mantissa);
        }
    }
    if (am.power2 < 0) {
        fast_float::parsed_number_string digits = pns;  // the comparison takes its own
        am = fast_float::digit_comp<double>(digits, am);
    }
    double value = 0;
    fast_float::to_float(false, am, value);
    return value;
}

}  // namespace probe::number_stages
