// The stages of reading one number, each in a file of its own: scanning
// the text's digits and exponent (number_scan.cpp, and fast_float's scan for
// decimal text), converting them to the nearest binary64
// (number_convert.cpp), and proving whether the value read is the text's
// value exactly (number_exactness.cpp). number.cpp drives them.
#pragma once

#include <fast_float/fast_float.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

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

// The nearest binary64 to the magnitude of the scanned decimal digits,
// ties to even; infinity past the range.
double nearest_binary64(const fast_float::parsed_number_string& pns);

// Whether s * 10^exponent is a binary64, from the digits alone.
bool short_decimal_is_exact(std::uint64_t s, long long exponent);
// Whether the decimal `text` of form `d` equals x, its nearest binary64,
// for a finite nonzero x.
bool decimal_is_exact(std::string_view text, const digits_form& d, double x);
// Whether hexadecimal digits of form `h` (exponent in bits) equal x.
bool hex_is_exact(const digits_form& h, double x);
// Whether a decimal text of `chars` characters certainly is not the nonzero
// finite x, settled from x alone.
bool provably_inexact(double x, std::size_t chars);

}  // namespace probe::number_stages
