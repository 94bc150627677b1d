// What reading values noticed: values rounded on input, subnormals,
// infinities, NaNs, empty fields skipped, and the decimal sum of the
// numbers as written.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

#include "input/decimal_sum.h"

namespace probe {

struct input_notes {
    std::size_t rounded = 0;      // text whose value is not a binary64, rounded on input
    std::size_t underflowed = 0;  // of those, nonzero text that rounded to zero
    std::size_t subnormal = 0;
    std::size_t infinite = 0;
    std::size_t nan = 0;
    std::size_t nan_as_zero = 0;  // of those, read as +0 at the user's word
    std::size_t skipped = 0;      // empty fields passed over at the user's word
    decimal_sum decimal;          // of the numbers as written, when the input is text
};

// Reads each NaN among the values as +0, as numpy.nansum and pandas' sum
// do, and counts it.
void read_nans_as_zero(std::span<double> values, input_notes& notes);

// The notes for a value that is neither normal nor zero: subnormal,
// infinite or NaN.
void note_unusual_value(double x, input_notes& notes);

// The notes for a value. Inline: every value read is asked, and nearly all
// are normal or zero, which have none. Only a zero, a subnormal, an
// infinity or a NaN has an exponent field of all zeros or all ones, so one
// test of it passes every other value.
inline void note_value(double x, input_notes& notes) {
    constexpr std::uint64_t exponent_field = 0x7FF;
    const auto bits = std::bit_cast<std::uint64_t>(x);
    const std::uint64_t biased = (bits >> 52) & exponent_field;
    if (biased - 1 >= exponent_field - 1 && (bits << 1) != 0) note_unusual_value(x, notes);
}

}  // namespace probe
