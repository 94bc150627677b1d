/*
 * Turns numbers and rows of cells into report text, and measures errors in binary64 ulps. An error
 * travels as a scaled pair from error_in_ulps() to scaled_to_text(), which can print it even when
 * it lies past the range of a double. The number writers share one spelling for NaN and the
 * infinities.
 */
#include "format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace probe {
namespace {

std::string non_finite(double x) {
    if (std::isnan(x)) return "nan";
    return x < 0 ? "-inf" : "inf";
}

}  // namespace

// Built by appending: GCC 12 warns falsely on chains of operator+ here.
std::string quoted(std::string_view text) {
    std::string out(1, '\'');
    out.append(text);
    out += '\'';
    return out;
}

namespace {

std::string pad(std::string text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

}  // namespace

std::string table(const std::vector<std::vector<std::string>>& rows) {
    std::vector<std::size_t> widths;
    for (const auto& row : rows) {
        // Rows may differ in length; a column is as wide as its longest cell in the rows that have
        // it.
        if (widths.size() < row.size()) widths.resize(row.size(), 0);
        for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], row[c].size());
    }
    std::string out;
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c)
            line += c + 1 < row.size() ? pad(row[c], widths[c] + 2) : row[c];
        // Empty last cells would leave the padding before them at the line's end. For a line of
        // spaces alone the search gives npos, and npos + 1 is 0, so the whole line is erased.
        line.erase(line.find_last_not_of(' ') + 1);
        out += line + "\n";
    }
    return out;
}

std::string shortest_decimal(double x) {
    if (!std::isfinite(x)) return non_finite(x);
    char buffer[32];
    // to_chars writes the shortest digits that read back as the same double and no terminating
    // null, so the end pointer bounds the string.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, x).ptr;
    return {buffer, end};
}

std::string hexadecimal(double x) {
    if (!std::isfinite(x)) return non_finite(x);
    char buffer[32];
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, std::fabs(x), std::chars_format::hex).ptr;
    // The sign goes before the 0x prefix, which to_chars does not write; signbit also keeps the
    // sign of -0.
    return (std::signbit(x) ? "-0x" : "0x") + std::string(buffer, end);
}

int ulp_exponent(double x) {
    if (x == 0) return -1074;
    const int exponent = std::ilogb(x);
    return (exponent < -1022 ? -1022 : exponent) - 52;
}

scaled difference_of(double result, double reference) {
    const double large = 0x1p1000;
    // Below this bound a difference is at most 2^1001. Above it, the halves cannot overflow, and
    // scale 1 restores the factor of two.
    if (std::fabs(result) > large || std::fabs(reference) > large) {
        return {result / 2 - reference / 2, 1};
    }
    return {result - reference, 0};
}

scaled error_in_ulps(double result, double reference) {
    if (std::isnan(reference) || std::isnan(result)) {
        const bool same = std::isnan(reference) && std::isnan(result);
        return {same ? 0.0 : std::nan(""), 0};
    }
    if (std::isinf(reference) || std::isinf(result)) {
        const double infinity = std::numeric_limits<double>::infinity();
        return {result == reference ? 0.0 : (result > reference ? infinity : -infinity), 0};
    }
    const scaled diff = difference_of(result, reference);
    return {diff.d, diff.scale - ulp_exponent(reference)};
}

std::string scaled_to_text(double x, int scale) {
    if (!std::isfinite(x)) return non_finite(x);
    char buffer[48];
    // Zero and amounts too small for a double also come out finite here, so the logarithm below
    // never sees 0.
    const double product = std::ldexp(x, scale);
    if (std::isfinite(product)) {
        std::snprintf(buffer, sizeof buffer, "%.3g", product);
        return buffer;
    }
    // Past the range of a double: write the decimal exponent ourselves.
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(x), &exponent);
    // Works on the logarithm, as the value itself would overflow: x = 1 with scale 2000 gives
    // about 602.06, so the exponent is 602, the mantissa 10^0.06, and the text 1.15e+602.
    const double log10_value = std::log10(fraction) + (exponent + scale) * std::log10(2.0);
    const double decimal_exponent = std::floor(log10_value);
    double mantissa = std::pow(10.0, log10_value - decimal_exponent);
    int shown_exponent = static_cast<int>(decimal_exponent);
    // A mantissa such as 9.996 would print as 10.00; it becomes 0.9996, printed as 1.00, with the
    // exponent one higher.
    if (std::round(mantissa * 100) >= 1000) {
        mantissa /= 10;
        ++shown_exponent;
    }
    std::snprintf(buffer, sizeof buffer, "%s%.2fe+%d", x < 0 ? "-" : "", mantissa, shown_exponent);
    return buffer;
}

}  // namespace probe
