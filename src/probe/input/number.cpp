#include "number.h"

#include <fast_float/fast_float.h>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "number_stages.h"

namespace probe {
namespace {

using namespace number_stages;

// The length of a case-insensitive `word` at the start of `t`, or 0.
std::size_t starts_with_word(std::string_view t, std::string_view word) {
    if (t.size() < word.size()) return 0;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if ((t[i] | 0x20) != word[i]) return 0;
    }
    return word.size();
}

}  // namespace

number parse_number_prefix(std::string_view text, std::size_t& length) {
    length = 0;
    std::size_t sign = 0;
    bool negative = false;
    // U+2212, the minus sign of typeset text, reads as '-'.
    constexpr std::string_view minus_sign = "\xE2\x88\x92";
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        sign = 1;
    } else if (text.starts_with(minus_sign)) {
        negative = true;
        sign = minus_sign.size();
    }
    const std::string_view rest = text.substr(sign);
    const auto signed_value = [&](double magnitude) { return negative ? -magnitude : magnitude; };

    // Words only where a letter starts the text: most numbers start with a digit.
    if (!rest.empty() && !is_digit(rest[0])) {
        if (const std::size_t word =
                std::max(starts_with_word(rest, "infinity"), starts_with_word(rest, "inf"))) {
            length = sign + word;
            return {number_status::ok, signed_value(INFINITY), true, false};
        }
        if (const std::size_t word = starts_with_word(rest, "nan")) {
            length = sign + word;
            return {number_status::ok, signed_value(std::nan("")), true, false};
        }
    }

    // "0x" counts as a prefix only when a hexadecimal number follows it.
    digits_form form;
    std::size_t prefix = 0;
    std::size_t scanned = 0;
    if (rest.size() > 2 && rest[0] == '0' && (rest[1] | 0x20) == 'x') {
        scanned = scan_hex_digits(rest.substr(2), form);
        if (scanned > 0) prefix = 2;
    }
    const bool hex = prefix == 2;
    if (!hex && (rest.empty() || !(is_digit(rest[0]) || rest[0] == '.'))) return {};

    // The conversion finds where the number ends; the digits are read again
    // only when the value alone cannot settle its exactness. Decimal text
    // goes to fast_float (D. Lemire's algorithm, inline from its headers),
    // hexadecimal to the C++ library, which fast_float does not read.
    const std::string_view after_prefix = rest.substr(prefix);
    const char* const first = after_prefix.data();
    const char* const last = first + after_prefix.size();
    double magnitude = 0;
    const char* stop = first;
    std::errc ec{};
    if (hex) {
        const std::from_chars_result read =
            std::from_chars(first, last, magnitude, std::chars_format::hex);
        stop = read.ptr;
        ec = read.ec;
    } else {
        const fast_float::from_chars_result read = fast_float::from_chars(first, last, magnitude);
        stop = read.ptr;
        ec = read.ec;
        // fast_float rounds a value past the range to infinity where
        // std::from_chars says so; a value below it comes back as 0 either way.
        if (ec == std::errc{} && std::isinf(magnitude)) ec = std::errc::result_out_of_range;
    }
    const auto body = after_prefix.substr(0, static_cast<std::size_t>(stop - after_prefix.data()));
    if (body.empty()) return {};
    if (ec != std::errc{} && ec != std::errc::result_out_of_range) return {};
    length = sign + prefix + body.size();

    const bool settled =
        ec == std::errc{} && magnitude != 0 && !hex && provably_inexact(magnitude, body.size());
    if (settled) return {number_status::ok, signed_value(magnitude), false, false};
    if (!hex) scanned = scan_decimal_digits(body, form);
    long long exponent = 0;
    if (scanned + scan_exponent(body.substr(scanned), hex ? 'p' : 'e', exponent) != body.size())
        return {};
    form.exponent = (hex ? 4 : 1) * form.exponent + exponent;

    const int digit_bits = hex ? 4 : 1;  // scale of a digit against the exponent's base
    if (ec == std::errc::result_out_of_range) {
        // Out of range is either side: too large, or so small it rounds to 0.
        if (form.exponent + static_cast<long long>(digit_bits) * form.digits > 0) {
            return {number_status::too_large, 0, false, false};
        }
        return {number_status::ok, signed_value(0.0), false, true};
    }
    const bool zero_text = form.digits == 0;
    bool exact = zero_text;
    if (!zero_text && magnitude != 0) {
        exact = hex ? hex_is_exact(form, magnitude) : decimal_is_exact(body, form, magnitude);
    }
    return {number_status::ok, signed_value(magnitude), exact, !zero_text && magnitude == 0};
}

number parse_number(std::string_view text) {
    std::size_t length = 0;
    const number n = parse_number_prefix(text, length);
    if (length != text.size()) return {};
    return n;
}

}  // namespace probe
