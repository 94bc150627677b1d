// The wide integer's window of 64 bits, which rounding reads a word at a
// time, against the same bits read one by one; its sums and approximations,
// which touch only the words that matter, against every word's arithmetic.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <utility>

#include "core/wide_integer.h"

namespace {

using probe::wide_integer;

TEST(WideInteger, BitsFromAnyPlaceAreItsBits) {
    std::mt19937_64 random(7);
    for (int trial = 0; trial < 200; ++trial) {
        wide_integer w;
        // A few runs of bits anywhere, some negative, as sums leave them.
        for (int k = 0; k < 4; ++k) {
            w.add_shifted(random(), static_cast<int>(random() % (wide_integer::words * 64 - 64)),
                          random() % 3 == 0);
        }
        for (int low = -130; low < wide_integer::words * 64 + 70; low += 1 + trial % 7) {
            std::uint64_t expected = 0;
            for (int i = 0; i < 64; ++i) {
                if (w.bit(low + i)) expected |= std::uint64_t{1} << i;
            }
            bool below = false;
            for (int i = low - 1; i >= 0 && !below; --i) below = w.bit(i);
            bool sticky = true;
            ASSERT_EQ(w.bits_from(low, sticky), expected) << "from bit " << low;
            ASSERT_EQ(sticky, below) << "below bit " << low;
        }
    }
}

// Every word added, and the magnitude made whole before it is read.
wide_integer sum_of_every_word(const wide_integer& a, const wide_integer& b, bool subtract) {
    wide_integer::word_array out = a.all_words();
    std::uint64_t carry = subtract ? 1 : 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::uint64_t y = subtract ? ~b.all_words()[i] : b.all_words()[i];
        const std::uint64_t sum = out[i] + y;
        const std::uint64_t next = sum + carry;
        carry = (sum < y || next < sum) ? 1 : 0;
        out[i] = next;
    }
    return wide_integer::of_words(out);
}

std::pair<double, int> whole_approximation(const wide_integer& x) {
    wide_integer magnitude = x;
    if (x.negative()) magnitude.negate();
    const int top = magnitude.top_bit();
    const auto bits = static_cast<double>(magnitude.bits_at(top - 63));
    return {x.negative() ? -bits : bits, top < 0 ? 0 : top - 63 - 1074};
}

// Numbers as exact sums leave them: a few runs of bits, either sign, and
// the edges where a carry or a borrow runs through every word.
wide_integer some_number(std::mt19937_64& random) {
    wide_integer w;
    switch (random() % 6) {
        case 0:
            return w;
        case 1:
            w.add_shifted(1, 0, true);  // -1: every word all ones
            return w;
        case 2:
            w.add_shifted(1, static_cast<int>(random() % 2200), random() % 2 == 0);
            return w;
        default:
            break;
    }
    for (std::uint64_t k = random() % 4 + 1; k > 0; --k) {
        w.add_shifted(random() >> (random() % 64),
                      static_cast<int>(random() % (wide_integer::words * 64 - 64)),
                      random() % 2 == 0);
    }
    return w;
}

TEST(WideInteger, SumsAndApproximationsAreEveryWordsOwn) {
    std::mt19937_64 random(11);
    for (int trial = 0; trial < 20000; ++trial) {
        const wide_integer a = some_number(random);
        wide_integer b = some_number(random);
        if (trial % 5 == 0) b = a;  // x - x and x + x
        for (const bool subtract : {false, true}) {
            wide_integer got = a;
            got.add(b, subtract);
            ASSERT_EQ(got.all_words(), sum_of_every_word(a, b, subtract).all_words())
                << "trial " << trial << (subtract ? " subtracting" : " adding");
            double d = 0;
            int scale = 0;
            got.approximate(d, scale);
            const auto [want_d, want_scale] = whole_approximation(got);
            ASSERT_EQ(d, want_d) << "trial " << trial;
            ASSERT_EQ(scale, want_scale) << "trial " << trial;
            wide_integer whole = got;
            if (got.negative()) whole.negate();
            const probe::wide_magnitude magnitude(got);
            ASSERT_EQ(magnitude.top_bit(), whole.top_bit()) << "trial " << trial;
            ASSERT_EQ(magnitude.bottom_bit(), whole.bottom_bit()) << "trial " << trial;
            for (int low = whole.bottom_bit() - 70; low < whole.top_bit() + 70; low += 37)
                ASSERT_EQ(magnitude.bits_at(low), whole.bits_at(low)) << "trial " << trial;
        }
    }
}

}  // namespace
