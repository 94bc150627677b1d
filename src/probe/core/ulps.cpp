/*
 * Measures how far a result lies from a reference, in ulps or relative to it, as d * 2^scale so
 * that amounts past the binary64 range survive. Both measures settle NaN and infinity first and
 * then share difference_of() for the finite case.
 */
#include "core/ulps.h"

#include <cmath>
#include <limits>

namespace probe {

int ulp_exponent(double x, int precision) {
    const int lowest_normal = precision == binary32_precision ? -126 : -1022;
    const int exponent = x == 0 ? lowest_normal : std::ilogb(x);
    // Subnormals are spaced like the smallest normals, so the exponent is held at the lowest
    // normal one: 1.0 gives 0 - 52 = -52 in binary64, and 0 gives -1022 - 52 = -1074.
    return (exponent < lowest_normal ? lowest_normal : exponent) - (precision - 1);
}

scaled difference_of(double result, double reference) {
    const double large = 0x1p1000;
    if (std::fabs(result) > large || std::fabs(reference) > large) {
        return {result / 2 - reference / 2, 1};
    }
    return {result - reference, 0};
}

scaled error_in_ulps(double result, double reference, int precision) {
    if (std::isnan(reference) || std::isnan(result)) {
        const bool same = std::isnan(reference) && std::isnan(result);
        return {same ? 0.0 : std::nan(""), 0};
    }
    if (std::isinf(reference) || std::isinf(result)) {
        const double infinity = std::numeric_limits<double>::infinity();
        return {result == reference ? 0.0 : (result > reference ? infinity : -infinity), 0};
    }
    const scaled diff = difference_of(result, reference);
    // Dividing by a power of two only lowers the scale: 1 + 2^-52 against 1 gives d = 2^-52 and
    // scale 52, one ulp.
    return {diff.d, diff.scale - ulp_exponent(reference, precision)};
}

scaled relative_error(double result, double reference) {
    if (result == reference || (std::isnan(result) && std::isnan(reference))) return {0, 0};
    if (!std::isfinite(reference) || std::isnan(result)) return {std::nan(""), 0};
    if (reference == 0) return {result > 0 ? HUGE_VAL : -HUGE_VAL, 0};
    if (std::isinf(result)) return {result > 0 ? HUGE_VAL : -HUGE_VAL, 0};
    // Divided by the reference's fraction only, so that nothing overflows.
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(reference), &exponent);
    const scaled diff = difference_of(result, reference);
    // The reference's exponent goes into the scale: for 12 against 8 the fraction is 0.5 and the
    // exponent 4, so 4 / 0.5 = 8 with scale -4, which is 0.5.
    const double quotient = diff.d / fraction;
    // Near the top of the range the quotient may pass it: then a half of it.
    if (std::isinf(quotient)) return {diff.d / (2 * fraction), diff.scale - exponent + 1};
    return {quotient, diff.scale - exponent};
}

}  // namespace probe
