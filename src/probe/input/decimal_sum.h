// The exact sum of decimal numbers as they were written, before any was
// rounded to binary64: "19.99 5.01 0.1" sums to 25.1, where the binary64
// values they become sum to 25.099999999999998.
//
// Method: each number is an integer times a power of ten. A number of up
// to 19 significant digits comes split from the reader's own scan; a longer
// one has its digits cut into integers of 18. Each integer is added, as a
// signed 128-bit integer, to a bucket for its power of ten: one integer
// addition. A reader's loop may sum a run of numbers with the same power in
// registers and add the run's sum to the bucket once.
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
    struct wide {
        std::uint64_t low = 0;
        std::int64_t high = 0;  // two's complement over both words
    };

public:
    // A number as the reader took it: decimal text, or another form
    // (hexadecimal, inf, nan) that makes the decimal sum unavailable.
    void add(std::string_view text);
    // A decimal number the reader has already split: significand * 10^exponent.
    void add(bool negative, std::uint64_t significand, long long exponent) {
        ++count_;
        if (not_decimal_.empty()) add_digits(negative, significand, exponent);
    }

    // Numbers added in a caller's loop, for long runs of one exponent (prices,
    // counts): a run's sum is held apart, in registers, and added to its
    // bucket when the exponent changes or the run is closed. The sum takes no
    // other number while a run is open; the result is the same as adding
    // each number.
    class run {
    public:
        explicit run(decimal_sum& sum) : sum_(sum), decimal_(sum.not_decimal_.empty()) {}
        void add(bool negative, std::uint64_t significand, long long exponent) {
            if (exponent != exponent_) {
                add_held();
                exponent_ = exponent;
            }
            add_to(held_, signed_wide(negative, significand));
            any_digit_ |= significand;
            ++count_;
        }
        // Adds what is held to the sum; the run can go on.
        void close() {
            add_held();
            sum_.count_ += count_;
            count_ = 0;
        }

    private:
        void add_held() {
            // A run of zeros adds nothing, as its numbers would not.
            if (any_digit_ != 0 && decimal_) sum_.add_wide(held_, exponent_);
            held_ = {};
            any_digit_ = 0;
        }

        decimal_sum& sum_;
        const bool decimal_;  // no number before the run made the sum unavailable
        wide held_;           // the sum of the numbers with exponent_ since the last change
        long long exponent_ = 0;
        std::uint64_t any_digit_ = 0;
        std::uint64_t count_ = 0;
    };

    // Whether any number was added: the input was text.
    bool any() const { return count_ != 0; }
    // The sum, or why there is none.
    std::optional<exact_decimal> result() const;
    std::string missing_reason() const;

private:
    static wide signed_wide(bool negative, std::uint64_t digits) {
        if (!negative) return {digits, 0};
        return {0 - digits, digits != 0 ? -1 : 0};
    }
    static void add_to(wide& w, wide v) {
        const std::uint64_t before = w.low;
        w.low += v.low;
        w.high += v.high + (w.low < before ? 1 : 0);  // carried
    }
    void add_digits(bool negative, std::uint64_t digits, long long exponent) {
        if (digits != 0) add_wide(signed_wide(negative, digits), exponent);
    }
    // Inline where the exponent's bucket exists, as it does for nearly every
    // number.
    void add_wide(wide w, long long exponent) {
        const auto place = static_cast<std::uint64_t>(exponent - lowest_);
        if (place < buckets_.size()) {
            add_to(buckets_[static_cast<std::size_t>(place)], w);
        } else {
            add_to_new_bucket(w, exponent);
        }
    }
    void add_to_new_bucket(wide w, long long exponent);

    std::vector<wide> buckets_;  // for the powers from lowest_ up
    long long lowest_ = 0;
    bool too_wide_ = false;  // the powers span more than max_decimal_places
    std::uint64_t count_ = 0;
    std::string not_decimal_;            // the first number that is not decimal text
    std::string far_exponent_;           // the first whose exponent is too large to keep
    std::vector<std::uint64_t> chunks_;  // a long number's whole chunks, kept for reuse
};

}  // namespace probe
