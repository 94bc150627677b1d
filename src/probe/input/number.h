// One number of text input: decimal, C99 hexadecimal (0x1.8p+3), inf or nan,
// with an optional sign (+, -, or U+2212 in UTF-8), rounded correctly to
// binary64.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace probe {

enum class number_status { ok, not_a_number, too_large };

// U+2212, the minus sign of typeset text, reads as '-'.
inline constexpr std::string_view typeset_minus = "\xE2\x88\x92";

// Decimal text as it was written, significand * 10^exponent, where its
// significant digits fit in 64 bits.
struct decimal_digits {
    bool known = false;  // false for longer text, hexadecimal and words
    bool negative = false;
    std::uint64_t significand = 0;
    long long exponent = 0;
};

struct number {
    number_status status = number_status::not_a_number;
    double value = 0;
    bool exact = false;        // the text's value is this binary64 exactly
    bool underflowed = false;  // a nonzero value that rounded to zero
    decimal_digits written{};
};

// The whole text as one number; anything left over makes it not a number.
number parse_number(std::string_view text);

// The longest number at the start of `text`; `length` says how much of the
// text it took (0 when none).
number parse_number_prefix(std::string_view text, std::size_t& length);

}  // namespace probe
