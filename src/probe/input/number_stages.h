// The stages of reading one number, each in a file of its own: scanning
// the text's digits and exponent (number_scan.cpp, and fast_float's scan for
// decimal text), converting them to the nearest binary64 (fast_float's, in
// fast_float_adapter.h), and proving whether the value read is the text's
// value exactly (number_exactness.cpp). number.cpp drives them.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "input/fast_float_adapter.h"
#include "input/number.h"

namespace probe::number_stages {

// The digits of a number as s * base^exponent, s without trailing zeros,
// holding as many digits as 64 bits take; `long_text` when a nonzero digit
// did not fit.
struct digits_form {
    std::uint64_t significand = 0;
    int digits = 0;  // of s
    long long exponent = 0;
    bool long_text = false;
};

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads an exponent, letter, optional sign and digits, at the start of `t`,
// and returns how many characters it took: none when no exponent is there.
std::size_t scan_exponent(std::string_view t, char letter, long long& exponent);

// Reads digits[.digits] at the start of `t` in base 10 or 16 and returns how
// many characters it took, 0 when there is no digit. Each digit costs a
// multiply-add, with branches only where the text's form changes.
std::size_t scan_decimal_digits(std::string_view t, digits_form& d);
std::size_t scan_hex_digits(std::string_view t, digits_form& d);

using fast_float_adapter::clinger_fast_path;
using fast_float_adapter::decimal_scan;
using fast_float_adapter::lemire_product;
using fast_float_adapter::nearest_binary64;

namespace divisibility {

inline constexpr std::array<std::uint64_t, 28> powers_of_5 = [] {
    std::array<std::uint64_t, 28> powers{};
    std::uint64_t power = 1;
    for (std::uint64_t& p : powers) {
        p = power;
        power *= 5;
    }
    return powers;
}();

// The inverse of an odd number modulo 2^64 by Newton's iteration: the
// number is its own inverse in 3 bits, and each step doubles them.
constexpr std::uint64_t inverse_of(std::uint64_t odd) {
    std::uint64_t inverse = odd;
    for (int step = 0; step < 5; ++step) inverse *= 2 - odd * inverse;
    return inverse;
}

// Divisibility by 5^k without a division (Granlund and Montgomery): s is a
// multiple of 5^k exactly when s * 5^-k (mod 2^64) is at most
// (2^64 - 1) / 5^k, and that product is then the quotient.
inline constexpr std::array<std::uint64_t, 28> inverse_powers_of_5 = [] {
    std::array<std::uint64_t, 28> inverses{};
    std::transform(powers_of_5.begin(), powers_of_5.end(), inverses.begin(), inverse_of);
    return inverses;
}();

inline constexpr std::array<std::uint64_t, 28> largest_multiple_quotient = [] {
    std::array<std::uint64_t, 28> limits{};
    std::transform(powers_of_5.begin(), powers_of_5.end(), limits.begin(),
                   [](std::uint64_t power) { return UINT64_MAX / power; });
    return limits;
}();
static_assert(powers_of_5[27] * inverse_powers_of_5[27] == 1);

}  // namespace divisibility

// Whether s * 10^exponent is a binary64, from the digits alone. Inline: the
// reader asks it of nearly every number.
inline bool short_decimal_is_exact(std::uint64_t s, long long exponent) {
    // A zero is exact whatever its exponent.
    if (s == 0) return true;
    constexpr std::uint64_t widest_odd = std::uint64_t{1} << 53;  // 53 significant bits
    if (exponent >= 0) {
        // s * 10^e = odd(s) * 5^e * 2^(...): 5^e alone passes 2^53 beyond e = 22.
        if (exponent > 22) return false;
        std::uint64_t odd = 0;
        return !__builtin_mul_overflow(
                   s >> std::countr_zero(s),
                   divisibility::powers_of_5[static_cast<std::size_t>(exponent)], &odd) &&
               odd < widest_odd;
    }
    // s / 10^k = (s / 5^k) * 2^-k: 5^k must divide s, and 5^28 exceeds any s.
    const auto k = static_cast<std::size_t>(-exponent);
    if (k >= divisibility::powers_of_5.size()) return false;
    const std::uint64_t quotient = s * divisibility::inverse_powers_of_5[k];
    if (quotient > divisibility::largest_multiple_quotient[k])
        return false;  // 5^k does not divide s
    // Below 2^53 whole, as it is for every price, or once its factors 2 are out.
    return quotient < widest_odd || quotient >> std::countr_zero(quotient) < widest_odd;
}

// The text's far exponents, past which a value is 0 or infinite and its
// exponent is read with the text's own scan.
inline constexpr long long farthest_exponent = 1'000'000;

// Whether the scan's significand and exponent are the text's own: its
// significant digits fit in 64 bits and its exponent is not far.
inline bool short_decimal(const decimal_scan& pns) {
    return !pns.too_many_digits && pns.exponent >= -farthest_exponent &&
           pns.exponent <= farthest_exponent;
}

// The number of a short decimal text whose magnitude, finite, has been
// converted. Exactness is the digits' own, so it does not wait for the
// conversion.
inline number short_decimal_number(const decimal_scan& pns, double magnitude) {
    return {number_status::ok,
            pns.negative ? -magnitude : magnitude,
            short_decimal_is_exact(pns.significand, pns.exponent),
            pns.significand != 0 && magnitude == 0,
            {true, pns.negative, pns.significand, pns.exponent}};
}

// The number of decimal text from fast_float's scan of it, `body` being its
// digits without the sign: its value, exactness and digits as written.
number decimal_from_scan(const decimal_scan& pns, std::string_view body);

// Whether the decimal `text` of form `d` equals x, its nearest binary64,
// for a finite nonzero x.
bool decimal_is_exact(std::string_view text, const digits_form& d, double x);
// Whether hexadecimal digits of form `h` (exponent in bits) equal x.
bool hex_is_exact(const digits_form& h, double x);
// Whether a decimal text of `chars` characters certainly is not the nonzero
// finite x, settled from x alone.
bool provably_inexact(double x, std::size_t chars);

}  // namespace probe::number_stages
