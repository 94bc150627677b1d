// The exact sum of decimal numbers as they were written, before any was
// rounded to binary64: "19.99 5.01 0.1" sums to 25.1, where the binary64
// values they become sum to 25.099999999999998.
//
// Method: each number is an integer times a power of ten. A number of up
// to 19 significant digits comes split from the reader's own scan; a longer
// one has its digits cut into integers of 18. Each integer is added, as a
// signed 128-bit integer, to a bucket for its power of ten: one integer
// addition.
// The buckets lie side by side from the lowest power seen to the highest,
// at most max_decimal_places + 1 of them; at the end they are set at their
// places in one base-10^9 integer and carried once.
//
// Assumptions: the text is a number the reader took (sign, digits, at most
// one point, an optional exponent); a bucket takes fewer than 2^63
// integers. A sum whose digits would span more than max_decimal_places
// places is not written out: 1e300 + 1e-300 has 601 digits and is written,
// 1e300 + 1e-3000 is not.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace probe {

inline constexpr long long max_decimal_places = 2000;

struct exact_decimal {
    std::string text;  // exact, in positional or scientific notation
    double rounded;    // the nearest binary64, ties to even
};

class decimal_sum {
public:
    // A number as the reader took it: decimal text, or another form
    // (hexadecimal, inf, nan) that makes the decimal sum unavailable.
    void add(std::string_view text);
    // A decimal number the reader has already split: significand * 10^exponent.
    // Inline where its bucket exists, as it does for nearly every number.
    void add(bool negative, std::uint64_t significand, long long exponent) {
        ++count_;
        if (!not_decimal_.empty()) return;
        const auto place = static_cast<std::uint64_t>(exponent - lowest_);
        if (place < buckets_.size()) {
            add_to(buckets_[static_cast<std::size_t>(place)], negative, significand);
        } else {
            add_digits(negative, significand, exponent);
        }
    }

    // Whether any number was added: the input was text.
    bool any() const { return count_ != 0; }
    // The sum, or why there is none.
    std::optional<exact_decimal> result() const;
    std::string missing_reason() const;

private:
    struct wide {
        std::uint64_t low = 0;
        std::int64_t high = 0;  // two's complement over both words
    };
    void add_digits(bool negative, std::uint64_t digits, long long exponent);
    static void add_to(wide& w, bool negative, std::uint64_t digits) {
        if (negative) {
            const std::uint64_t before = w.low;
            w.low -= digits;
            if (w.low > before) --w.high;  // borrowed
        } else {
            w.low += digits;
            if (w.low < digits) ++w.high;  // carried
        }
    }

    std::vector<wide> buckets_;  // for the powers from lowest_ up
    long long lowest_ = 0;
    bool too_wide_ = false;  // the powers span more than max_decimal_places
    std::uint64_t count_ = 0;
    std::string not_decimal_;            // the first number that is not decimal text
    std::string far_exponent_;           // the first whose exponent is too large to keep
    std::vector<std::uint64_t> chunks_;  // a long number's whole chunks, kept for reuse
};

}  // namespace probe
