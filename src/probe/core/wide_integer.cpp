#include "core/wide_integer.h"

#include <bit>

namespace probe {

void wide_integer::add(double x, bool subtract) {
    const auto bits = std::bit_cast<std::uint64_t>(x);
    const auto biased = static_cast<int>((bits >> 52) & 0x7FF);
    std::uint64_t significand = bits & ((std::uint64_t{1} << 52) - 1);
    if (biased != 0) significand |= std::uint64_t{1} << 52;
    const bool below_zero = (bits >> 63) != 0;
    add_shifted(significand, biased == 0 ? 0 : biased - 1, below_zero != subtract);
}

int wide_integer::top_word(std::uint64_t fill) const {
    int top = words - 1;
    while (top >= 0 && words_[static_cast<word_index>(top)] == fill) --top;
    return top;
}

// Only the words of `other` from its lowest set one to the last below its
// sign's fill are added one by one; above them the fill, 0 or all ones,
// changes a word only as far as a carry or a borrow runs.
void wide_integer::add(const wide_integer& other, bool subtract) {
    const std::uint64_t flip = subtract ? ~std::uint64_t{0} : 0;  // a - b = a + ~b + 1
    const std::uint64_t fill = (other.negative() ? ~std::uint64_t{0} : 0) ^ flip;
    const int top = other.top_word(other.negative() ? ~std::uint64_t{0} : 0);
    std::uint64_t carry = subtract ? 1 : 0;
    // Below its lowest set word, `other` adds 0 with no carry, or all ones
    // with one: nothing.
    int i = 0;
    while (i <= top && other.words_[static_cast<word_index>(i)] == 0) ++i;
    for (; i <= top; ++i) {
        const std::uint64_t b = other.words_[static_cast<word_index>(i)] ^ flip;
        const std::uint64_t a = words_[static_cast<word_index>(i)];
        const std::uint64_t sum = a + b;
        const std::uint64_t out = sum + carry;
        carry = (sum < a || out < sum) ? 1 : 0;
        words_[static_cast<word_index>(i)] = out;
    }
    // Adding 0 with no carry, or all ones with one, leaves every word.
    for (; i < words && carry != (fill != 0 ? 1U : 0U); ++i) {
        // The carry alone, or all ones: a - 1, carrying unless a was 0.
        const std::uint64_t a = words_[static_cast<word_index>(i)];
        const std::uint64_t out = fill == 0 ? a + 1 : a - 1;
        carry = (fill == 0 ? out == 0 : a != 0) ? 1 : 0;
        words_[static_cast<word_index>(i)] = out;
    }
}

void wide_integer::approximate(double& d, int& scale) const {
    // The magnitude's words up to the one above the last that is not the
    // sign's fill, where negating may carry: -x = ~x + 1.
    const bool minus = negative();
    const int last = top_word(minus ? ~std::uint64_t{0} : 0);
    word_array magnitude;
    const int used = last + 2 < words ? last + 2 : words;
    std::uint64_t carry = 1;
    for (int i = 0; i < used; ++i) {
        const std::uint64_t w = words_[static_cast<word_index>(i)];
        if (minus) {
            magnitude[static_cast<word_index>(i)] = ~w + carry;
            carry = carry != 0 && w == 0 ? 1 : 0;
        } else {
            magnitude[static_cast<word_index>(i)] = w;
        }
    }
    int top = -1;
    for (int i = used - 1; i >= 0 && top < 0; --i) {
        const std::uint64_t w = magnitude[static_cast<word_index>(i)];
        if (w != 0) top = i * 64 + 63 - std::countl_zero(w);
    }
    // The 64 bits from top - 63 upward, from the word there and the one above.
    const int low = top - 63;
    const auto word = [&](int i) {
        return i >= 0 && i < used ? magnitude[static_cast<word_index>(i)] : std::uint64_t{0};
    };
    const int first = low >= 0 ? low / 64 : -((63 - low) / 64);  // rounded down
    const int shift = low - first * 64;
    std::uint64_t window = word(first) >> shift;
    if (shift != 0) window |= word(first + 1) << (64 - shift);
    const auto bits = static_cast<double>(window);
    d = minus ? -bits : bits;
    scale = top < 0 ? 0 : top - 63 - 1074;
}

}  // namespace probe
