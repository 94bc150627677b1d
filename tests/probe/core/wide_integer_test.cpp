// The wide integer's window of 64 bits, which rounding reads a word at a
// time, against the same bits read one by one.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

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

}  // namespace
