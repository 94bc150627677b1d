// The exact sum of binary64 values: their real sum, rounded once to the
// nearest binary64 (ties to even). It never overflows on the way: only a sum
// whose rounded value lies past the binary64 range is an infinity.
//
// Method: a large superaccumulator, after R. M. Neal, "Fast Exact Summation
// Using Small and Large Superaccumulators" (2015). Each value's top 12 bits,
// sign and biased exponent, pick one of 4,096 64-bit integer buckets, and
// its 53-bit significand is added there as an integer. Each bucket has four
// lanes that take values in turn, so that values of one exponent do not
// wait on one another's addition (Neal's has one). Every value in a
// bucket has the same scale, so a bucket holds its values' sum exactly,
// modulo 2^64; the buckets are folded into one wide integer (units of
// 2^-1074) at the end, which is rounded once.
//
// Assumptions:
//  - IEEE 754 binary64 values, and a double that is binary64 in memory.
//  - A bucket's wrap past 2^64 is seen as its new content being below the
//    old one: each value adds less than 2^53, so a bucket wraps at most once
//    an addition, and the lost 2^64 goes into the wide integer at once.
//    Between two wraps a bucket takes at least 2^11 values; nothing else
//    limits how many values it takes.
//  - Zeros and subnormals are given the hidden bit too, which keeps the loop
//    to two operations a value; their count is taken off again at the end
//    whenever their buckets were used, whether those ended at 0 or not.
//  - The wide integer (35 words) holds any sum of up to 2^64 values.
//  - An accumulator's first values, while fewer than 4,096, are added to
//    the wide integer one by one: the buckets would cost more to clear and
//    fold than the values to add there.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "core/wide_integer.h"

namespace probe {

// What an accumulator holds, its buckets folded into one integer: the
// form in which two of them merge and one is kept or sent (exact_state.h).
struct exact_parts {
    bool magnitudes = false;
    wide_integer sum;  // every finite value, exactly, in units of 2^-1074
    std::uint64_t count = 0;
    std::uint64_t minus_zeros = 0;
    bool nan = false;
    std::uint64_t nan_bits = 0;  // the first NaN, quieted
    bool plus_infinity = false;
    bool minus_infinity = false;
    bool operator==(const exact_parts&) const = default;
};

// Values `stride` elements apart, each read as binary64: another program's
// array seen where it lies (a NumPy view, a column of a table), uncopied.
template <class T>
struct strided_values {
    const T* first = nullptr;
    std::size_t count = 0;
    std::ptrdiff_t stride = 1;
    std::size_t size() const { return count; }
    double operator[](std::size_t i) const {
        return static_cast<double>(first[static_cast<std::ptrdiff_t>(i) * stride]);
    }
};

// The buckets and what they cannot hold, taking the values a piece at a
// time: a stream needs no more memory than this. The result does not
// depend on where the pieces are cut, nor on how accumulators of
// consecutive pieces are merged.
class exact_accumulator {
public:
    // Of the values, or of their magnitudes.
    explicit exact_accumulator(bool magnitudes);
    explicit exact_accumulator(const exact_parts& parts);
    void add(std::span<const double> values);
    void add(const strided_values<double>& values);
    void add(const strided_values<float>& values);
    // Adds what `later` took, as if its values had come after these: the
    // first NaN stays this one's where both saw one.
    void merge(const exact_accumulator& later);
    exact_parts parts() const;
    bool magnitudes() const { return held_.magnitudes; }
    double result() const;

    static constexpr unsigned bucket_count = 4096;
    // Each bucket in four lanes, side by side, value i going to lane i % 4:
    // values of one or two exponents, as [0, 1) and prices are, then wait
    // less often on an addition to the same bucket.
    static constexpr unsigned lanes = 4;
    // Where a bucket's lane lies: the lanes one after another.
    static constexpr std::size_t slot(unsigned bucket, unsigned lane) {
        return std::size_t{lane} * bucket_count + bucket;
    }

private:
    using bucket_array = std::array<std::uint64_t, std::size_t{bucket_count} * lanes>;
    double special_result() const;
    template <class Values>
    void add_blocks(const Values& values);
    template <class Values>
    // `after`: how many values follow these in memory, fetched ahead.
    void add_values(const Values& values, std::size_t after);
    template <class Values>
    void add_directly(const Values& values);
    template <class Values>
    void note_specials(const Values& values);

    // All but the buckets' contents and the hidden bits that zeros and
    // subnormals were given in them: held_.sum takes the buckets' wraps and
    // the sums merged in.
    exact_parts held_;
    std::unique_ptr<bucket_array> buckets_;  // 128 KiB, off the stack, once 4,096 values came
    std::uint64_t positive_small_ = 0;       // zeros and subnormals, by sign
    std::uint64_t negative_small_ = 0;
};

// A NaN among the values, or +inf and -inf together, gives a NaN: the first
// NaN quieted, as an x86 addition passes on the first of its NaN operands,
// or the default NaN for the two infinities, as x86 makes for inf - inf.
// An exact zero is -0 only when every value is -0.
double exact_sum(std::span<const double> values);

// The exact sum of |x|, rounded once the same way.
double exact_sum_of_magnitudes(std::span<const double> values);

}  // namespace probe
