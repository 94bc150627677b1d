/*
 * Measures a computed sum and its error bound against the exact sum, with NaN for a figure that
 * has no meaning.
 */
#include "core/measures.h"

#include <cmath>
#include <limits>

namespace probe {

measures measures_of(double result, double bound, double exact, int precision) {
    constexpr double none = std::numeric_limits<double>::quiet_NaN();
    measures m;
    // A NaN sum has no error to measure, whatever the result.
    if (std::isnan(exact)) return {{none, 0}, {none, 0}, {none, 0}, {none, 0}, {none, 0}};
    const bool finite = std::isfinite(exact);
    m.error_ulp = error_in_ulps(result, exact, precision);
    m.error = finite ? difference_of(result, exact) : m.error_ulp;
    m.relative = relative_error(result, exact);
    m.bound = finite ? scaled{bound, 0} : scaled{none, 0};
    // Divides by the ulp through the scale alone, leaving the bound's digits untouched: an ulp
    // exponent of -52 gives {bound, 52}, that is bound * 2^52.
    m.bound_ulp = finite ? scaled{bound, -ulp_exponent(exact, precision)} : scaled{none, 0};
    return m;
}

bool errors_in_ulps(double exact) { return std::isfinite(exact) && exact != 0; }

double condition_number(double magnitudes, double exact) {
    if (std::isnan(exact)) return exact;
    // Must come before the division: values that are all zero would give 0/0, and an infinite sum
    // inf/inf, both NaN.
    if (exact == 0 || std::isinf(exact)) return std::numeric_limits<double>::infinity();
    return magnitudes / std::fabs(exact);
}

input_rounding input_rounding_of(double exact, double decimal) {
    return {difference_of(exact, decimal), error_in_ulps(exact, decimal),
            relative_error(exact, decimal)};
}

}  // namespace probe
