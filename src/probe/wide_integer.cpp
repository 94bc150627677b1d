/*
 * Keeps sums of floating-point values exact in a fixed-point integer whose lowest bit is worth
 * 2^-1074, the smallest binary64 subnormal. Each add() splits its argument into significand, shift
 * and sign, and whole wide integers are added word by word in two's complement. Inputs must be
 * finite, since an all-ones exponent would be taken for an ordinary one.
 */
#include "wide_integer.h"

#include <cstring>

namespace probe {

void wide_integer::add(double x, bool subtract) {
    const auto bits = std::bit_cast<std::uint64_t>(x);
    const auto biased = static_cast<int>((bits >> 52) & 0x7FF);
    std::uint64_t significand = bits & ((std::uint64_t{1} << 52) - 1);
    if (biased != 0) significand |= std::uint64_t{1} << 52;
    const bool below_zero = (bits >> 63) != 0;
    // Subnormals and the lowest normals share shift 0. For 1.0 the field is 1023, so bit 52 moves
    // up by 1022 to bit 1074, which is 2^0. Comparing the flags flips the sign when subtracting.
    add_shifted(significand, biased == 0 ? 0 : biased - 1, below_zero != subtract);
}

void wide_integer::add(float x, bool subtract) { add(static_cast<double>(x), subtract); }

void wide_integer::add(const x87::extended& x, bool subtract) {
    const int biased = x.sign_exponent & 0x7FFF;
    const bool below_zero = (x.sign_exponent & 0x8000) != 0;
    // Zero must leave here: its exponent field of 0 would make the right shift below far wider
    // than the word.
    if (x.significand == 0) return;
    // value = significand * 2^(biased - 16383 - 63); bit 0 here is 2^-1074.
    int position = biased - 16383 - 63 + 1074;
    std::uint64_t significand = x.significand;
    if (position < 0) {
        // Sums of binary64 values have no bits below 2^-1074.
        significand >>= -position;
        position = 0;
    }
    add_shifted(significand, position, below_zero != subtract);
}

void wide_integer::add(const wide_integer& other, bool subtract) {
    std::uint64_t carry = subtract ? 1 : 0;  // a - b = a + ~b + 1
    for (int i = 0; i < words; ++i) {
        const std::uint64_t b = subtract ? ~other.words_[static_cast<word_index>(i)]
                                         : other.words_[static_cast<word_index>(i)];
        const std::uint64_t a = words_[static_cast<word_index>(i)];
        const std::uint64_t sum = a + b;
        const std::uint64_t out = sum + carry;
        // Either addition can wrap, but never both: if a + b wraps, sum is at most 2^64 - 2 and
        // has room for the carry. The carry out of the last word is dropped, as two's complement
        // needs.
        carry = (sum < a || out < sum) ? 1 : 0;
        words_[static_cast<word_index>(i)] = out;
    }
}

std::string wide_integer::hexadecimal() const {
    wide_integer magnitude = *this;
    const bool negative_value = magnitude.negative();
    if (negative_value) magnitude.negate();
    const int top = magnitude.top_bit();
    // The search for the lowest set bit below relies on this return; with no bit set it would find
    // nothing.
    if (top < 0) return "0x0p+0";
    int bottom = 0;
    while (!magnitude.bit(bottom)) ++bottom;
    std::string out = negative_value ? "-0x1" : "0x1";
    if (bottom < top) {
        out += '.';
        // Bits below the leading one in groups of four, the last padded.
        for (int group = top - 1; group >= bottom; group -= 4) {
            unsigned digit = 0;
            for (int k = 0; k < 4; ++k) digit = digit << 1 | (magnitude.bit(group - k) ? 1u : 0u);
            out += "0123456789abcdef"[digit];
        }
    }
    // For 1.5 the top bit is 1074 and the lowest 1073, so the text is 0x1.8p+0.
    const int exponent = top - 1074;
    out += exponent < 0 ? "p-" : "p+";
    out += std::to_string(exponent < 0 ? -exponent : exponent);
    return out;
}

}  // namespace probe
