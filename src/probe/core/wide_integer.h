// Exact real numbers for the tools that account for every rounding: a two's
// complement integer in units of 2^-1074, the quantum of binary64. Every
// binary64, every binary32 and every x87 sum of binary64 values is a
// multiple of it.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <numeric>

namespace probe {

// The 64 bits from bit `low` upward (`low` may be negative) of an integer
// whose 64-bit words word(i) gives, 0 outside it: read from the word
// holding `low` and the one above it.
template <class Word>
std::uint64_t bits_at(int low, Word word) {
    const int first = low >= 0 ? low / 64 : -((63 - low) / 64);  // rounded down
    const int shift = low - first * 64;
    std::uint64_t out = word(first) >> shift;
    if (shift != 0) out |= word(first + 1) << (64 - shift);
    return out;
}

// A finite binary64, a binary32 or an x87 register exactly, as an exact
// sum takes it: significand * 2^(position - 1074), added or subtracted.
struct exact_term {
    std::uint64_t significand = 0;
    int position = 0;  // of the significand's bit 0 in a wide_integer
    bool negative = false;
};

// A finite binary64 as a term, its sign flipped where `subtract`.
constexpr exact_term term_of(double x, bool subtract) {
    const auto bits = std::bit_cast<std::uint64_t>(x);
    const auto biased = static_cast<int>((bits >> 52) & 0x7FF);
    std::uint64_t significand = bits & ((std::uint64_t{1} << 52) - 1);
    if (biased != 0) significand |= std::uint64_t{1} << 52;  // zeros and subnormals have none
    return {significand, biased == 0 ? 0 : biased - 1, ((bits >> 63) != 0) != subtract};
}

// Wide enough for any count of binary64 values: the largest is below
// 2^2098, and 64 spare bits hold more carries than a process can make.
class wide_integer {
public:
    // Adds or subtracts a finite value exactly.
    void add(double x, bool subtract = false);
    void add(const wide_integer& other, bool subtract = false);

    // Every word's bits together: one pass with no branch.
    bool is_zero() const {
        return std::accumulate(words_.begin(), words_.end(), std::uint64_t{0}, std::bit_or<>()) ==
               0;
    }
    bool operator==(const wide_integer&) const = default;

    // The value as d * 2^scale, d its top 64 bits rounded to a double: for
    // ranking and comparing amounts, not for arithmetic that must be exact.
    void approximate(double& d, int& scale) const;

    static constexpr int words = 35;
    using word_index = std::size_t;
    using word_array = std::array<std::uint64_t, words>;

    // Its two's complement words, least significant first: how it is kept.
    const word_array& all_words() const { return words_; }
    static wide_integer of_words(const word_array& w) {
        wide_integer out;
        out.words_ = w;
        return out;
    }

    // Adds or subtracts value * 2^position.
    void add_shifted(std::uint64_t value, int position, bool negative) {
        const int word = position / 64;
        const int shift = position % 64;
        const std::uint64_t low = value << shift;
        const std::uint64_t high = shift == 0 ? 0 : value >> (64 - shift);
        if (negative) {
            subtract_at(word, low, high);
        } else {
            add_at(word, low, high);
        }
    }

    bool negative() const { return (words_[words - 1] >> 63) != 0; }

    void negate() {
        std::uint64_t carry = 1;
        for (std::uint64_t& w : words_) {
            w = ~w + carry;
            carry = (carry != 0 && w == 0) ? 1 : 0;
        }
    }

    // Index of the lowest set bit, or -1 for zero.
    int bottom_bit() const {
        for (int i = 0; i < words; ++i) {
            if (words_[static_cast<word_index>(i)] != 0) {
                return i * 64 + std::countr_zero(words_[static_cast<word_index>(i)]);
            }
        }
        return -1;
    }

    // Index of the highest set bit, or -1 for zero.
    int top_bit() const {
        for (int i = words - 1; i >= 0; --i) {
            if (words_[static_cast<word_index>(i)] != 0) {
                return i * 64 + 63 - std::countl_zero(words_[static_cast<word_index>(i)]);
            }
        }
        return -1;
    }

    // The 64 bits from `low` upward (`low` may be negative), and whether any
    // bit below `low` is set.
    std::uint64_t bits_from(int low, bool& sticky) const {
        const std::uint64_t out = bits_at(low);
        sticky = false;
        for (int w = 0; w < words && w * 64 < low; ++w) {
            const int below = low - w * 64;
            const std::uint64_t mask =
                below >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << below) - 1;
            if ((words_[static_cast<word_index>(w)] & mask) != 0) sticky = true;
        }
        return out;
    }

    // The 64 bits from `low` upward (`low` may be negative), read from the
    // word holding `low` and the one above it.
    std::uint64_t bits_at(int low) const {
        return probe::bits_at(low, [this](int i) {
            return i >= 0 && i < words ? words_[static_cast<word_index>(i)] : std::uint64_t{0};
        });
    }

    // Bit `index`, 0 being 2^-1074; 0 outside the integer.
    bool bit(int index) const {
        if (index < 0 || index >= words * 64) return false;
        return ((words_[static_cast<std::size_t>(index / 64)] >> (index % 64)) & 1) != 0;
    }

private:
    // The highest word that is not `fill`, or -1.
    int top_word(std::uint64_t fill) const;

    void add_at(int word, std::uint64_t low, std::uint64_t high) {
        std::uint64_t carry = 0;
        for (int i = word; i < words; ++i) {
            const std::uint64_t addend = i == word ? low : i == word + 1 ? high : 0;
            if (addend == 0 && carry == 0 && i > word + 1) break;
            const std::uint64_t sum = words_[static_cast<word_index>(i)] + addend;
            const std::uint64_t out = sum + carry;
            carry = (sum < addend || out < sum) ? 1 : 0;
            words_[static_cast<word_index>(i)] = out;
        }
    }

    void subtract_at(int word, std::uint64_t low, std::uint64_t high) {
        std::uint64_t borrow = 0;
        for (int i = word; i < words; ++i) {
            const std::uint64_t subtrahend = i == word ? low : i == word + 1 ? high : 0;
            if (subtrahend == 0 && borrow == 0 && i > word + 1) break;
            const std::uint64_t before = words_[static_cast<word_index>(i)];
            const std::uint64_t diff = before - subtrahend;
            const std::uint64_t out = diff - borrow;
            borrow = (before < subtrahend || diff < borrow) ? 1 : 0;
            words_[static_cast<word_index>(i)] = out;
        }
    }

    word_array words_{};
};

// A wide integer's magnitude, made over the words that hold it alone: its
// bits read (written in hexadecimal, ranked) without negating every word.
class wide_magnitude {
public:
    explicit wide_magnitude(const wide_integer& x);
    bool negative() const { return negative_; }
    // Index of the highest and of the lowest set bit, or -1 for zero.
    int top_bit() const;
    int bottom_bit() const;
    // The 64 bits from `low` upward (`low` may be negative).
    std::uint64_t bits_at(int low) const;

private:
    std::uint64_t word(int i) const {
        return i >= low_ && i <= high_ ? words_[static_cast<std::size_t>(i)] : 0;
    }

    wide_integer::word_array words_;  // set from low_ to high_ only
    int low_ = 0;
    int high_ = -1;  // below low_ for zero
    bool negative_ = false;
};

}  // namespace probe
