#include "core/small_exact.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>

namespace probe {
namespace {

// Bits a term may reach above the lowest: the sum of three such terms and
// its sign stay within the four words.
constexpr int reach = 4 * 64 - 4;

}  // namespace

bool small_exact::sum_of(std::span<const exact_term> terms) {
    words_ = {};
    base_ = INT_MAX;
    int top = INT_MIN;
    for (const exact_term& t : terms) {
        if (t.significand == 0) continue;
        base_ = std::min(base_, t.position);
        top = std::max(top, t.position + 64);
    }
    if (top == INT_MIN) {
        base_ = 0;
        return true;
    }
    if (top - base_ > reach) return false;
    for (const exact_term& t : terms) {
        if (t.significand == 0) continue;
        const auto shift = static_cast<std::size_t>(t.position - base_);
        const std::size_t word = shift / 64;
        const std::size_t bit = shift % 64;
        // The term's two words, then its sign through the words above.
        std::array<std::uint64_t, 4> add{};
        add[word] = t.significand << bit;
        if (bit != 0 && word + 1 < 4) add[word + 1] = t.significand >> (64 - bit);
        std::uint64_t carry = t.negative ? 1 : 0;  // -a = ~a + 1
        for (std::size_t i = 0; i < 4; ++i) {
            const std::uint64_t b = t.negative ? ~add[i] : add[i];
            const std::uint64_t sum = words_[i] + b;
            const std::uint64_t out = sum + carry;
            carry = (sum < b || out < sum) ? 1 : 0;
            words_[i] = out;
        }
    }
    return true;
}

std::array<std::uint64_t, 4> small_exact::magnitude() const {
    if (!negative()) return words_;
    std::array<std::uint64_t, 4> m{};
    std::uint64_t carry = 1;
    for (std::size_t i = 0; i < 4; ++i) {
        m[i] = ~words_[i] + carry;
        carry = carry != 0 && words_[i] == 0 ? 1 : 0;
    }
    return m;
}

std::pair<int, double> small_exact::rank() const {
    const std::array<std::uint64_t, 4> m = magnitude();
    int top = -1;
    for (int i = 3; i >= 0 && top < 0; --i) {
        const std::uint64_t w = m[static_cast<std::size_t>(i)];
        if (w != 0) top = i * 64 + 63 - std::countl_zero(w);
    }
    if (top < 0) return {INT_MIN, 0};
    // The 64 bits from top - 63, as wide_integer::approximate reads them.
    const std::uint64_t window = bits_at(top - 63, [&m](int i) {
        return i >= 0 && i < 4 ? m[static_cast<std::size_t>(i)] : std::uint64_t{0};
    });
    int exponent = 0;
    const double fraction = std::frexp(static_cast<double>(window), &exponent);
    return {exponent + base_ + top - 63 - 1074, fraction};
}

int small_exact::rank_bound() const {
    // The magnitude of a negative amount reaches at most one bit above the
    // highest 0 of its two's complement; its rank, at most two above its
    // top bit, the 64 bits there rounded up to the next power of two.
    const std::uint64_t fill = negative() ? ~std::uint64_t{0} : 0;
    for (int i = 3; i >= 0; --i) {
        const std::uint64_t w = words_[static_cast<std::size_t>(i)] ^ fill;
        if (w != 0) return base_ + i * 64 + 63 - std::countl_zero(w) + 1 - 1072;
    }
    return base_ + 1 - 1072;
}

void small_exact::add_to(wide_integer& wide) const {
    const std::array<std::uint64_t, 4> m = magnitude();
    for (std::size_t i = 0; i < 4; ++i) {
        if (m[i] != 0) wide.add_shifted(m[i], base_ + 64 * static_cast<int>(i), negative());
    }
}

}  // namespace probe
