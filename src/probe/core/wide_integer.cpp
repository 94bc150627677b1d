/*
 * Adds binary64 values and other wide integers into the two's complement words without rounding.
 */
#include "core/wide_integer.h"

namespace probe {

// x must be finite, since an all-ones exponent is not told apart. Exponent fields 0 and 1 both
// shift by 0, as subnormals share the smallest normals' quantum; 1.0 has field 1023, so 2^52 is
// shifted by 1022 to 2^1074 units.
void wide_integer::add(double x, bool subtract) {
    const auto bits = std::bit_cast<std::uint64_t>(x);
    const auto biased = static_cast<int>((bits >> 52) & 0x7FF);
    std::uint64_t significand = bits & ((std::uint64_t{1} << 52) - 1);
    if (biased != 0) significand |= std::uint64_t{1} << 52;
    const bool below_zero = (bits >> 63) != 0;
    add_shifted(significand, biased == 0 ? 0 : biased - 1, below_zero != subtract);
}

void wide_integer::add(const wide_integer& other, bool subtract) {
    std::uint64_t carry = subtract ? 1 : 0;  // a - b = a + ~b + 1
    for (int i = 0; i < words; ++i) {
        const std::uint64_t b = subtract ? ~other.words_[static_cast<word_index>(i)]
                                         : other.words_[static_cast<word_index>(i)];
        const std::uint64_t a = words_[static_cast<word_index>(i)];
        const std::uint64_t sum = a + b;
        const std::uint64_t out = sum + carry;
        // Either addition may wrap, but not both, so the carry stays 0 or 1.
        carry = (sum < a || out < sum) ? 1 : 0;
        words_[static_cast<word_index>(i)] = out;
    }
}

}  // namespace probe
