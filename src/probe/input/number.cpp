#include "input/number.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>
#include "input/fast_float_adapter.h"

#include "input/number_stages.h"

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

// What the value of digits `form` settles once it is converted: too large,
// rounded to zero, exact or not. `exact_text` proves exactness.
template <class ExactText>
number settle(const digits_form& form, double magnitude, bool out_of_range, int digit_bits,
              ExactText exact_text) {
    if (out_of_range) {
        // Out of range is either side: too large, or so small it rounds to 0.
        if (form.exponent + static_cast<long long>(digit_bits) * form.digits > 0) {
            return {number_status::too_large, 0, false, false};
        }
        return {number_status::ok, 0.0, false, true};
    }
    const bool zero_text = form.digits == 0;
    const bool exact = zero_text || (magnitude != 0 && exact_text());
    return {number_status::ok, magnitude, exact, !zero_text && magnitude == 0};
}

// Decimal digits, as fast_float scans them (its parse_number_string, inline
// from its headers).
number decimal_number(std::string_view t, std::size_t& taken) {
    const char* const first = t.data();
    const decimal_scan pns = fast_float_adapter::scan_decimal(first, first + t.size());
    if (!pns.valid) return {};
    const std::string_view body = t.substr(0, static_cast<std::size_t>(pns.end - first));
    taken = body.size();
    return decimal_from_scan(pns, body);
}

// C99 hexadecimal digits after "0x", which the C++ library converts;
// fast_float does not read them.
number hex_number(std::string_view t, std::size_t& taken) {
    digits_form form;
    const std::size_t scanned = scan_hex_digits(t, form);
    if (scanned == 0) return {};
    const char* const first = t.data();
    double magnitude = 0;
    const std::from_chars_result read =
        std::from_chars(first, first + t.size(), magnitude, std::chars_format::hex);
    const auto body = t.substr(0, static_cast<std::size_t>(read.ptr - first));
    if (body.empty()) return {};
    if (read.ec != std::errc{} && read.ec != std::errc::result_out_of_range) return {};
    taken = body.size();
    long long exponent = 0;
    if (scanned + scan_exponent(body.substr(scanned), 'p', exponent) != body.size()) return {};
    form.exponent = 4 * form.exponent + exponent;
    return settle(form, magnitude, read.ec == std::errc::result_out_of_range, 4,
                  [&] { return hex_is_exact(form, magnitude); });
}

}  // namespace

namespace number_stages {

// Signed as the scan found it. Up to 19 significant digits, the scan's
// significand and exponent serve the conversion, the exactness proof and
// the decimal sum, so the text is read once; longer text is scanned again.
number decimal_from_scan(const decimal_scan& pns, std::string_view body) {
    const double magnitude = nearest_binary64(pns);
    const bool out_of_range = std::isinf(magnitude);
    if (short_decimal(pns) && !out_of_range) return short_decimal_number(pns, magnitude);
    if (!out_of_range && magnitude != 0 && provably_inexact(magnitude, body.size())) {
        return {number_status::ok,
                pns.negative ? -magnitude : magnitude,
                false,
                false,
                {false, pns.negative, 0, 0}};
    }
    digits_form form;
    const std::size_t scanned = scan_decimal_digits(body, form);
    long long exponent = 0;
    if (scanned + scan_exponent(body.substr(scanned), 'e', exponent) != body.size()) return {};
    form.exponent += exponent;
    number n = settle(form, magnitude, out_of_range, 1,
                      [&] { return decimal_is_exact(body, form, magnitude); });
    if (pns.negative) {  // a rare path: long text, far exponents
        n.value = -n.value;
        n.written.negative = true;
    }
    return n;
}

}  // namespace number_stages

number parse_number_prefix(std::string_view text, std::size_t& length) {
    length = 0;
    std::size_t sign = 0;
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        sign = 1;
    } else if (text.starts_with(typeset_minus)) {
        negative = true;
        sign = typeset_minus.size();
    }
    const std::string_view rest = text.substr(sign);
    // Built whole rather than changed in place: a copy that reads a number
    // just stored field by field would wait for the stores.
    const auto with_sign = [&](const number& n, std::size_t taken) -> number {
        if (n.status == number_status::not_a_number) return {};
        length = sign + taken;
        return {n.status,
                negative ? -n.value : n.value,
                n.exact,
                n.underflowed,
                {n.written.known, negative, n.written.significand, n.written.exponent}};
    };

    // Words only where a letter starts the text: most numbers start with a digit.
    if (!rest.empty() && !is_digit(rest[0])) {
        if (const std::size_t word =
                std::max(starts_with_word(rest, "infinity"), starts_with_word(rest, "inf"))) {
            return with_sign({number_status::ok, INFINITY, true, false}, word);
        }
        if (const std::size_t word = starts_with_word(rest, "nan")) {
            return with_sign({number_status::ok, std::nan(""), true, false}, word);
        }
    }
    std::size_t taken = 0;
    // "0x" counts as a prefix only when a hexadecimal number follows it.
    if (rest.size() > 2 && rest[0] == '0' && (rest[1] | 0x20) == 'x') {
        const number n = hex_number(rest.substr(2), taken);
        if (taken != 0) return with_sign(n, 2 + taken);
    }
    if (rest.empty() || !(is_digit(rest[0]) || rest[0] == '.')) return {};
    const number n = decimal_number(rest, taken);
    return with_sign(n, taken);
}

number parse_number(std::string_view text) {
    std::size_t length = 0;
    const number n = parse_number_prefix(text, length);
    if (length != text.size()) return {};
    return n;
}

}  // namespace probe
