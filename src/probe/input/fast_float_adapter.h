// fast_float (D. Lemire and contributors, MIT) behind one door: the only
// file that names its internals. The reader keeps fast_float's scan of a
// decimal number (significand and exponent) for its exactness proof and
// its decimal sum, so it converts from the scan rather than from the text:
// Clinger's fast path and Lemire's product as fast_float's
// from_chars_advanced does them, and fast_float's public from_chars for the
// rare text that those cannot settle.
//
// Holds for fast_float 3.x (written against Debian 12's 3.9): its
// parse_number_string(first, last, parse_options), parsed_number_string's
// fields, binary_format<double>'s fast-path limits, compute_float,
// to_float and detail::rounds_to_nearest. Version 6 and later template
// parse_number_string on the character type; only this file changes then.
#pragma once

#include <fast_float/fast_float.h>

#include <cmath>
#include <cstdint>
#include <string_view>

namespace probe::fast_float_adapter {

// A decimal number as fast_float scans it: sign, digits, '.', digits,
// exponent, no "inf", "nan" or '+'.
struct decimal_scan {
    bool valid = false;
    bool negative = false;
    // More than 19 significant digits: `significand` holds the first 19.
    bool too_many_digits = false;
    std::uint64_t significand = 0;
    std::int64_t exponent = 0;    // of ten
    const char* first = nullptr;  // the text scanned, from its sign
    const char* end = nullptr;    // past its last character
};

[[gnu::always_inline]] inline decimal_scan scan_decimal(const char* first, const char* last) {
    const fast_float::parsed_number_string pns =
        fast_float::parse_number_string(first, last, fast_float::parse_options{});
    return {pns.valid,    pns.negative, pns.too_many_digits, pns.mantissa,
            pns.exponent, first,        pns.lastmatch};
}

// The magnitude by Clinger's fast path, where it applies: the digits and
// the power of ten are both exact binary64, so under rounding to nearest
// one product or quotient rounds correctly. Inline, as the reader's common
// case; false elsewhere.
inline bool clinger_fast_path(const decimal_scan& scan, double& magnitude) {
    using format = fast_float::binary_format<double>;
    if (scan.exponent < format::min_exponent_fast_path() ||
        scan.exponent > format::max_exponent_fast_path() || scan.too_many_digits ||
        scan.significand > format::max_mantissa_fast_path() ||
        !fast_float::detail::rounds_to_nearest())
        return false;
    const auto digits = static_cast<double>(scan.significand);
    const double power =
        format::exact_power_of_ten(scan.exponent < 0 ? -scan.exponent : scan.exponent);
    magnitude = scan.exponent < 0 ? digits / power : digits * power;
    return true;
}

// The magnitude of at most 19 significant digits by Lemire's product
// inline, as fast_float does; false for the rare texts so near a tie that
// the product cannot settle them. Nothing here takes the scan's address,
// so a caller's loop can keep it in registers.
[[gnu::always_inline]] inline bool lemire_product(const decimal_scan& scan, double& magnitude) {
    using format = fast_float::binary_format<double>;
    const fast_float::adjusted_mantissa am =
        fast_float::compute_float<format>(scan.exponent, scan.significand);
    if (am.power2 < 0) return false;
    fast_float::to_float(false, am, magnitude);
    return true;
}

// The nearest binary64 to a decimal text, ties to even; infinity past the
// range. fast_float's public conversion.
inline double nearest_of_text(std::string_view text) {
    double value = 0;
    fast_float::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// The nearest binary64 to the magnitude of the scanned number, ties to even;
// infinity past the range. Out of line: it returns a double alone, where a
// whole number returned would go through memory.
[[gnu::noinline]] inline double nearest_binary64(const decimal_scan& scan) {
    using format = fast_float::binary_format<double>;
    if (double magnitude = 0; clinger_fast_path(scan, magnitude)) return magnitude;
    if (scan.exponent >= 0 && scan.exponent <= format::max_exponent_fast_path() &&
        !scan.too_many_digits &&
        scan.significand <= format::max_mantissa_fast_path(scan.exponent) &&
        !fast_float::detail::rounds_to_nearest()) {
        // Under another rounding mode only a product of exact factors is safe.
        if (scan.significand == 0) return 0;
        return static_cast<double>(scan.significand) * format::exact_power_of_ten(scan.exponent);
    }
    if (double magnitude = 0; !scan.too_many_digits && lemire_product(scan, magnitude))
        return magnitude;
    // Digits past 19, or a tie too near for the product: the text settles it.
    return std::fabs(
        nearest_of_text({scan.first, static_cast<std::size_t>(scan.end - scan.first)}));
}

}  // namespace probe::fast_float_adapter
