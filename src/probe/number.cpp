#include "number.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace probe {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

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

// Reads an exponent, letter, optional sign and digits, at the start of `t`,
// and returns how many characters it took: none when no exponent is there.
std::size_t scan_exponent(std::string_view t, char letter, long long& exponent) {
    exponent = 0;
    if (t.empty() || (t[0] | 0x20) != letter) return 0;
    std::size_t i = 1;
    const bool negative = i < t.size() && t[i] == '-';
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    const std::size_t first_digit = i;
    for (; i < t.size() && is_digit(t[i]); ++i) {
        // Past a billion the value is long since zero or infinite.
        if (exponent < 1'000'000'000) exponent = exponent * 10 + (t[i] - '0');
    }
    if (i == first_digit) return 0;
    if (negative) exponent = -exponent;
    return i;
}

// The digits of a number as s * base^exponent, s without trailing zeros,
// holding as many digits as 64 bits take; `long_text` when a nonzero digit
// did not fit.
struct digits_form {
    std::uint64_t significand = 0;
    int digits = 0;  // of s
    long long exponent = 0;
    bool long_text = false;
};

// Whether the 8 bytes at p are all decimal digits, and if so their value.
bool eight_digits(const char* p, std::uint64_t& value) {
    std::uint64_t bytes = 0;
    std::memcpy(&bytes, p, sizeof bytes);  // little-endian: p[0] is the low byte
    if ((((bytes + 0x4646464646464646) | (bytes - 0x3030303030303030)) & 0x8080808080808080) != 0) {
        return false;
    }
    bytes = (bytes & 0x0F0F0F0F0F0F0F0F) * 2561 >> 8;             // pairs
    bytes = (bytes & 0x00FF00FF00FF00FF) * 6553601 >> 16;         // fours
    value = (bytes & 0x0000FFFF0000FFFF) * 42949672960001 >> 32;  // eight
    return true;
}

template <unsigned Base>
unsigned digit_value(char c) {
    if constexpr (Base == 10) {
        return static_cast<unsigned>(c - '0');
    } else {
        const int v = hex_digit(c);
        return v < 0 ? Base : static_cast<unsigned>(v);
    }
}

// Reads digits[.digits] at the start of `t` and returns how many characters
// it took, 0 when there is no digit. Each digit costs a multiply-add, with
// branches only where the text's form changes.
template <unsigned Base>
std::size_t scan_digits(std::string_view t, digits_form& d) {
    constexpr int kept = Base == 10 ? 19 : 15;
    std::uint64_t s = 0;
    int digits = 0;  // in s, from its first nonzero digit
    long long scale = 0;
    bool any_digit = false;
    bool lost_digit = false;
    const auto take = [&](unsigned digit, bool fraction) {
        any_digit = true;
        if (digits < kept) {
            s = s * Base + digit;
            digits += s != 0 ? 1 : 0;
            scale -= fraction ? 1 : 0;
        } else {
            scale += fraction ? 0 : 1;
            lost_digit = lost_digit || digit != 0;
        }
    };
    // Eight decimal digits at a time once the first nonzero one is in and
    // while s has room: one multiply-add instead of eight in a chain.
    const auto take_eight = [&](std::size_t at, bool fraction) {
        if constexpr (Base != 10) {
            return false;
        } else {
            if (digits == 0 || digits > kept - 8 || at + 8 > t.size()) return false;
            std::uint64_t eight = 0;
            if (!eight_digits(t.data() + at, eight)) return false;
            s = s * 100'000'000 + eight;
            digits += 8;
            scale -= fraction ? 8 : 0;
            return true;
        }
    };
    std::size_t i = 0;
    const std::size_t n = t.size();
    for (unsigned v = 0; i < n && (v = digit_value<Base>(t[i])) < Base; ++i) {
        if (take_eight(i, false)) {
            i += 7;
            continue;
        }
        take(v, false);
    }
    if (i < n && t[i] == '.') {
        for (unsigned v = 0; i + 1 < n && (v = digit_value<Base>(t[i + 1])) < Base; ++i) {
            if (take_eight(i + 1, true)) {
                i += 7;
                continue;
            }
            take(v, true);
        }
        ++i;  // the point, with or without digits after it
    }
    if (!any_digit) return 0;
    if (s != 0) {
        for (; s % Base == 0; s /= Base, --digits) ++scale;
    }
    d = {s, digits, scale, lost_digit};
    return i;
}

constexpr std::array<std::uint64_t, 28> powers_of_5 = [] {
    std::array<std::uint64_t, 28> powers{};
    std::uint64_t power = 1;
    for (std::uint64_t& p : powers) {
        p = power;
        power *= 5;
    }
    return powers;
}();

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

// Whether the decimal `text` of form `d` equals x, for a finite nonzero x.
bool decimal_is_exact(std::string_view text, const digits_form& d, double x) {
    if (!d.long_text) {
        const odd_form target = odd_form_of(x);
        if (d.exponent >= 0) {
            // s * 5^e * 2^e: 5^e alone passes 2^53 beyond e = 22.
            if (d.exponent > 22) return false;
            odd_form value = odd_form_of(d.significand, static_cast<int>(d.exponent));
            if (__builtin_mul_overflow(value.odd, powers_of_5[static_cast<std::size_t>(d.exponent)],
                                       &value.odd)) {
                return false;
            }
            return same(value, target);
        }
        // s / 5^k / 2^k: 5^k must divide s, and 5^28 exceeds any s.
        const long long k = -d.exponent;
        if (k >= static_cast<long long>(powers_of_5.size())) return false;
        const std::uint64_t power = powers_of_5[static_cast<std::size_t>(k)];
        if (d.significand % power != 0) return false;
        return same(odd_form_of(d.significand / power, static_cast<int>(-k)), target);
    }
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
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        sign = 1;
    }
    const std::string_view rest = text.substr(sign);
    const auto signed_value = [&](double magnitude) { return negative ? -magnitude : magnitude; };

    if (const std::size_t word =
            std::max(starts_with_word(rest, "infinity"), starts_with_word(rest, "inf"))) {
        length = sign + word;
        return {number_status::ok, signed_value(INFINITY), true, false};
    }
    if (const std::size_t word = starts_with_word(rest, "nan")) {
        length = sign + word;
        return {number_status::ok, signed_value(std::nan("")), true, false};
    }

    // "0x" counts as a prefix only when a hexadecimal number follows it.
    digits_form form;
    std::size_t prefix = 0;
    std::size_t scanned = 0;
    if (rest.size() > 2 && rest[0] == '0' && (rest[1] | 0x20) == 'x') {
        scanned = scan_digits<16>(rest.substr(2), form);
        if (scanned > 0) prefix = 2;
    }
    const bool hex = prefix == 2;
    if (!hex && (rest.empty() || !(is_digit(rest[0]) || rest[0] == '.'))) return {};

    // from_chars finds where a decimal number ends; the digits are read
    // again only when the value alone cannot settle its exactness.
    const std::string_view after_prefix = rest.substr(prefix);
    double magnitude = 0;
    const auto [stop, ec] =
        std::from_chars(after_prefix.data(), after_prefix.data() + after_prefix.size(), magnitude,
                        hex ? std::chars_format::hex : std::chars_format::general);
    const auto body = after_prefix.substr(0, static_cast<std::size_t>(stop - after_prefix.data()));
    if (body.empty()) return {};
    if (ec != std::errc{} && ec != std::errc::result_out_of_range) return {};
    length = sign + prefix + body.size();

    const bool settled =
        ec == std::errc{} && magnitude != 0 && !hex && provably_inexact(magnitude, body.size());
    if (settled) return {number_status::ok, signed_value(magnitude), false, false};
    if (!hex) scanned = scan_digits<10>(body, form);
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
