#include "core/wide_integer.h"

#include <bit>

namespace probe {

void wide_integer::add(double x, bool subtract) {
    const exact_term t = term_of(x, subtract);
    add_shifted(t.significand, t.position, t.negative);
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
    const wide_magnitude magnitude(*this);
    const int top = magnitude.top_bit();
    const auto bits = static_cast<double>(magnitude.bits_at(top - 63));
    d = magnitude.negative() ? -bits : bits;
    scale = top < 0 ? 0 : top - 63 - 1074;
}

wide_magnitude::wide_magnitude(const wide_integer& x) : negative_(x.negative()) {
    const wide_integer::word_array& w = x.all_words();
    constexpr int words = wide_integer::words;
    while (low_ < words && w[static_cast<std::size_t>(low_)] == 0) ++low_;
    if (low_ == words) return;  // zero
    // Above the highest word that is not the sign's fill, -x is 0: ~x + 1
    // carries no further than x's lowest set word, where it is -w.
    const std::uint64_t fill = negative_ ? ~std::uint64_t{0} : 0;
    high_ = words - 1;
    while (high_ > low_ && w[static_cast<std::size_t>(high_)] == fill) --high_;
    for (int i = low_; i <= high_; ++i) {
        const std::uint64_t v = w[static_cast<std::size_t>(i)];
        words_[static_cast<std::size_t>(i)] = !negative_ ? v : i == low_ ? 0 - v : ~v;
    }
}

int wide_magnitude::top_bit() const {
    for (int i = high_; i >= low_; --i) {
        const std::uint64_t w = words_[static_cast<std::size_t>(i)];
        if (w != 0) return i * 64 + 63 - std::countl_zero(w);
    }
    return -1;
}

int wide_magnitude::bottom_bit() const {
    return high_ < low_ ? -1 : low_ * 64 + std::countr_zero(words_[static_cast<std::size_t>(low_)]);
}

std::uint64_t wide_magnitude::bits_at(int low) const {
    return probe::bits_at(low, [this](int i) { return word(i); });
}

}  // namespace probe
