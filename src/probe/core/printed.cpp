/*
 * Works out from a decimal text how it was printed, and tests whether a binary64 printed that way
 * gives the same number. Both the user's text and the fresh printing go through one parser, which
 * reduces them to sign, digits and exponent, so that differences of spelling such as 1e5 and 1e+05
 * vanish. The comparison is between decimal digits, and the text is never converted to binary.
 */
#include "core/printed.h"

#include <array>
#include <charconv>
#include <cmath>

namespace probe {
namespace {

// A decimal number reduced to what printing decides: its sign, its digits
// without leading zeros, and the power of ten of its last digit.
struct decimal_digits {
    // The number is digits times ten to the exponent: 12.50 is held as 1250 and -2. Zero has no
    // digits.
    bool negative = false;
    std::string digits;
    long long exponent = 0;
    bool operator==(const decimal_digits&) const = default;
};

// For -0.0120e3 the digits are 120, with four places after the point, so the exponent is 3 - 4 =
// -1, which makes -12.0. Text that is not wholly a decimal number gives nullopt.
std::optional<decimal_digits> digits_of(std::string_view t) {
    decimal_digits d;
    constexpr std::string_view minus_sign = "\xE2\x88\x92";
    if (t.starts_with('+') || t.starts_with('-')) {
        d.negative = t[0] == '-';
        t.remove_prefix(1);
    } else if (t.starts_with(minus_sign)) {
        d.negative = true;
        t.remove_prefix(minus_sign.size());
    }
    long long after_point = 0;
    bool point = false;
    bool any = false;
    std::size_t i = 0;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9') {
            any = true;
            if (point) ++after_point;
            // Leading zeros are dropped here but still counted after the point: 0.05 becomes 5
            // with exponent -2.
            if (c != '0' || !d.digits.empty()) d.digits += c;
        } else {
            break;
        }
    }
    // Stops an empty text, a lone sign or point, inf and nan.
    if (!any) return std::nullopt;
    long long exponent = 0;
    if (i < t.size()) {
        if (t[i] != 'e' && t[i] != 'E') return std::nullopt;
        std::string_view e = t.substr(i + 1);
        // std::from_chars does not accept a leading plus. The limit of six characters below keeps
        // the exponent small enough that subtracting after_point cannot overflow.
        if (e.starts_with('+')) e.remove_prefix(1);
        const auto [end, ec] = std::from_chars(e.data(), e.data() + e.size(), exponent);
        if (ec != std::errc{} || end != e.data() + e.size() || e.size() > 6) return std::nullopt;
    }
    d.exponent = exponent - after_point;
    return d;
}

}  // namespace

std::optional<printed_form> printed_form_of(std::string_view text) {
    const auto d = digits_of(text);
    if (!d) return std::nullopt;
    constexpr std::size_t identifying_digits = 17;
    // Trailing zeros count here and leading ones do not: 0.10 has two digits.
    if (d->digits.size() >= identifying_digits) return std::nullopt;
    printed_form form;
    form.text = std::string(text);
    if (text.find_first_of("eE") == std::string_view::npos) {
        form.kind = printed_form::style::decimals;
        // Without an e, the exponent is minus the number of places after the point: 3.140 has -3,
        // hence 3 decimals.
        form.digits = static_cast<int>(-std::min(d->exponent, 0LL));
        // A number with fewer decimals than 0, as 1200 printed by %.0f.
        if (d->exponent > 0) form.digits = 0;
        return form;
    }
    if (d->digits.empty()) return std::nullopt;  // 0e5 says nothing of its digits
    form.kind = printed_form::style::significant;
    form.digits = static_cast<int>(d->digits.size());
    return form;
}

bool reads_as(double x, const printed_form& form) {
    if (!std::isfinite(x)) return false;
    // Enough for every binary64 with up to 1,100 decimals.
    std::array<char, 1500> buffer;
    const bool fixed = form.kind == printed_form::style::decimals;
    // Scientific format puts one digit before the point, so 12.5e3, with three digits, is printed
    // with precision 2: 12500 gives 1.25e+04, and both reduce to 125 and exponent 2.
    const int precision = fixed ? form.digits : form.digits - 1;
    // A sign, 309 digits, a point and 1,100 decimals take 1,411 characters, which the buffer
    // holds.
    if (precision > 1100) return false;
    const auto [end, ec] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), x,
                      fixed ? std::chars_format::fixed : std::chars_format::scientific, precision);
    if (ec != std::errc{}) return false;
    const auto printed =
        digits_of(std::string_view(buffer.data(), static_cast<std::size_t>(end - buffer.data())));
    const auto written = digits_of(form.text);
    if (!printed || !written) return false;
    // Trailing zeros the user left out (as %g leaves them out) do not count.
    decimal_digits a = *printed;
    decimal_digits b = *written;
    for (decimal_digits* d : {&a, &b}) {
        while (!d->digits.empty() && d->digits.back() == '0') {
            d->digits.pop_back();
            ++d->exponent;
        }
        // A zero's exponent only reflects how many places were written, so it is cleared to let
        // zeros compare equal.
        if (d->digits.empty()) d->exponent = 0;
    }
    // The sign counts even for zero: -0.00 matches -0.001 but not 0.001.
    return a == b;
}

std::string describe(const printed_form& form) {
    if (form.kind == printed_form::style::decimals)
        return std::to_string(form.digits) + (form.digits == 1 ? " decimal" : " decimals");
    return std::to_string(form.digits) +
           (form.digits == 1 ? " significant digit" : " significant digits");
}

}  // namespace probe
