#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

#include "input/number_stages.h"

namespace probe::number_stages {
namespace {

// A finite nonzero binary64 as odd * 2^exponent.
struct odd_form {
    std::uint64_t odd;
    int exponent;
};

odd_form odd_form_of(double x) {
    const auto bits = std::bit_cast<std::uint64_t>(x);
    const auto biased = static_cast<int>((bits >> 52) & 0x7FF);
    std::uint64_t significand = bits & ((std::uint64_t{1} << 52) - 1);
    int exponent = -1074;
    if (biased != 0) {
        significand |= std::uint64_t{1} << 52;
        exponent = biased - 1075;
    }
    const int zeros = std::countr_zero(significand);
    return {significand >> zeros, exponent + zeros};
}

odd_form odd_form_of(std::uint64_t integer, int exponent) {
    const int zeros = std::countr_zero(integer);
    return {integer >> zeros, exponent + zeros};
}

bool same(odd_form a, odd_form b) { return a.odd == b.odd && a.exponent == b.exponent; }

// Every significant digit of a decimal text and its scale, so that the value
// is digits * 10^exponent: for texts too long for 64 bits.
struct long_decimal {
    std::string digits;
    long long exponent = 0;
};

long_decimal long_decimal_of(std::string_view t) {
    long_decimal d;
    long long fraction_digits = 0;
    bool after_point = false;
    std::size_t i = 0;
    for (; i < t.size() && (is_digit(t[i]) || t[i] == '.'); ++i) {
        if (t[i] == '.') {
            after_point = true;
            continue;
        }
        if (after_point) ++fraction_digits;
        if (t[i] != '0' || !d.digits.empty()) d.digits += t[i];
    }
    long long exponent = 0;
    scan_exponent(t.substr(i), 'e', exponent);
    const std::size_t kept = d.digits.find_last_not_of('0') + 1;
    d.exponent = exponent - fraction_digits + static_cast<long long>(d.digits.size() - kept);
    d.digits.erase(kept);
    return d;
}

}  // namespace

// Whether the decimal `text` of form `d` equals x, its nearest binary64.
bool decimal_is_exact(std::string_view text, const digits_form& d, double x) {
    if (!d.long_text) return short_decimal_is_exact(d.significand, d.exponent);
    // Long texts. x = m * 2^e (m odd) has a finite decimal expansion whose
    // last nonzero digit stands at 10^e when e < 0, and at 10^t, t the
    // number of factors 10 in m * 2^e, otherwise. The text equals x when
    // both have the same number of significant digits and x printed to that
    // many digits (exactly, then) reads as the text.
    const long_decimal theirs = long_decimal_of(text);
    const odd_form form = odd_form_of(x);
    long long last = form.exponent;
    if (form.exponent >= 0) {
        long long fives = 0;
        for (std::uint64_t m = form.odd; m % 5 == 0; m /= 5) ++fives;
        last = std::min<long long>(form.exponent, fives);
    }
    const auto count = static_cast<long long>(theirs.digits.size());
    const long long leading = theirs.exponent + count - 1;
    if (leading - last + 1 != count) return false;
    char buffer[1100];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, std::fabs(x), std::chars_format::scientific,
                      static_cast<int>(count - 1));
    if (ec != std::errc{}) return false;
    const long_decimal ours =
        long_decimal_of(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
    return ours.digits == theirs.digits && ours.exponent == theirs.exponent;
}

bool hex_is_exact(const digits_form& h, double x) {
    // More than 15 significant hex digits hold more than 53 significant bits.
    if (h.long_text || h.exponent < -2000 || h.exponent > 2000) return false;
    return same(odd_form_of(h.significand, static_cast<int>(h.exponent)), odd_form_of(x));
}

// Whether a decimal text of `chars` characters certainly is not the nonzero
// finite x: x = m * 2^e (m odd) written out in decimal has its last nonzero
// digit at 10^e when e < 0, and at 10^t, t <= min(e, 22), otherwise (5^23
// exceeds any m), so it has at least L - last + 1 significant digits, L the
// place of its first; a text with fewer characters cannot be it.
bool provably_inexact(double x, std::size_t chars) {
    const odd_form form = odd_form_of(x);
    const long long last = form.exponent < 0 ? form.exponent : std::min(form.exponent, 22);
    // A lower bound of L from 2^top <= |x|: log10(2) is 1292913986.4 / 2^32,
    // and one place of margin covers the truncation.
    const long long top = form.exponent + static_cast<long long>(std::bit_width(form.odd)) - 1;
    const long long first = ((top * 1292913986LL) >> 32) - 1;
    return first - last + 1 > static_cast<long long>(chars);
}

}  // namespace probe::number_stages
