#include "format.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace probe {
namespace {

std::string non_finite(double x) {
    if (std::isnan(x)) return "nan";
    return x < 0 ? "-inf" : "inf";
}

}  // namespace

std::string shortest_decimal(double x) {
    if (!std::isfinite(x)) return non_finite(x);
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, x).ptr;
    return {buffer, end};
}

std::string hexadecimal(double x) {
    if (!std::isfinite(x)) return non_finite(x);
    char buffer[32];
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, std::fabs(x), std::chars_format::hex).ptr;
    return (std::signbit(x) ? "-0x" : "0x") + std::string(buffer, end);
}

int ulp_exponent(double x) {
    if (x == 0) return -1074;
    const int exponent = std::ilogb(x);
    return (exponent < -1022 ? -1022 : exponent) - 52;
}

std::string scaled_to_text(double x, int scale) {
    if (!std::isfinite(x)) return non_finite(x);
    char buffer[48];
    const double product = std::ldexp(x, scale);
    if (std::isfinite(product)) {
        std::snprintf(buffer, sizeof buffer, "%.3g", product);
        return buffer;
    }
    // Past the range of a double: write the decimal exponent ourselves.
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(x), &exponent);
    const double log10_value = std::log10(fraction) + (exponent + scale) * std::log10(2.0);
    const double decimal_exponent = std::floor(log10_value);
    double mantissa = std::pow(10.0, log10_value - decimal_exponent);
    int shown_exponent = static_cast<int>(decimal_exponent);
    if (std::round(mantissa * 100) >= 1000) {
        mantissa /= 10;
        ++shown_exponent;
    }
    std::snprintf(buffer, sizeof buffer, "%s%.2fe+%d", x < 0 ? "-" : "", mantissa, shown_exponent);
    return buffer;
}

}  // namespace probe
