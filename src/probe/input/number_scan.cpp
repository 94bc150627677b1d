/*
 * Turns the characters of a number into integers: one templated loop gathers decimal or
 * hexadecimal digits into a significand and a scale, and a second scan reads the exponent after
 * them. Both start at the front of their text and return how many characters they took, 0 for no
 * match, so a caller scans the digits first and hands the remainder to the exponent scan. Adding
 * the two exponents is left to the caller.
 */
#include <string_view>

#include "input/number_stages.h"

namespace probe::number_stages {
namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

template <unsigned Base>
unsigned digit_value(char c) {
    // A character below '0' wraps to a huge unsigned value, so the one test against Base stops at
    // it too.
    if constexpr (Base == 10) {
        return static_cast<unsigned>(c - '0');
    } else {
        const int v = hex_digit(c);
        return v < 0 ? Base : static_cast<unsigned>(v);
    }
}

template <unsigned Base>
std::size_t scan_digits(std::string_view t, digits_form& d) {
    // 19 decimal digits stay below 10^19 and 15 hexadecimal ones below 2^60, so s cannot overflow.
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
            // Leading zeros are not counted, yet those in the fraction still lower the scale: 0.05
            // gives s = 5, digits = 1, scale = -2.
            digits += s != 0 ? 1 : 0;
            scale -= fraction ? 1 : 0;
        } else {
            scale += fraction ? 0 : 1;
            lost_digit = lost_digit || digit != 0;
        }
    };
    std::size_t i = 0;
    const std::size_t n = t.size();
    for (unsigned v = 0; i < n && (v = digit_value<Base>(t[i])) < Base; ++i) {
        take(v, false);
    }
    if (i < n && t[i] == '.') {
        for (unsigned v = 0; i + 1 < n && (v = digit_value<Base>(t[i + 1])) < Base; ++i) {
            take(v, true);
        }
        ++i;  // the point, with or without digits after it
    }
    if (!any_digit) return 0;
    // Zero is kept out because 0 % Base is 0 and the loop would never end; 1200 becomes s = 12,
    // digits = 2, scale = 2.
    if (s != 0) {
        for (; s % Base == 0; s /= Base, --digits) ++scale;
    }
    d = {s, digits, scale, lost_digit};
    return i;
}

}  // namespace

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
    // A letter or sign without digits is no exponent, so "e+" takes nothing.
    if (i == first_digit) return 0;
    if (negative) exponent = -exponent;
    return i;
}

std::size_t scan_decimal_digits(std::string_view t, digits_form& d) {
    return scan_digits<10>(t, d);
}

std::size_t scan_hex_digits(std::string_view t, digits_form& d) { return scan_digits<16>(t, d); }

}  // namespace probe::number_stages
