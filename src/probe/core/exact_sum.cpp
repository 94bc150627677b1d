#include "exact_sum.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "wide_integer.h"

namespace probe {
namespace {

// The method and its assumptions are in exact_sum.h.
constexpr int bucket_count = 4096;
constexpr unsigned special_exponent = 0x7FF;

constexpr unsigned exponent_of(unsigned bucket) { return bucket & 0x7FF; }

constexpr std::uint64_t fraction_bits = (std::uint64_t{1} << 52) - 1;
constexpr std::uint64_t exponent_bits = std::uint64_t{0x7FF} << 52;
constexpr std::uint64_t sign_bit = std::uint64_t{1} << 63;
constexpr std::uint64_t hidden_bit = std::uint64_t{1} << 52;

// A value's significand as an integer: the fraction with the hidden bit.
// Zeros and subnormals have no hidden bit, but adding it to them too keeps
// this to two operations; sum_exactly takes it off again. Infinities and
// NaNs get it as well, so their bucket is never 0 once one has been seen.
// Computed, not looked up, so that the buckets alone take the cache.
constexpr std::uint64_t significand_of(std::uint64_t bits) {
    return (bits & fraction_bits) | hidden_bit;
}

// Where a bucket's unit bit sits in the wide integer: 2^-1074 is bit 0.
int scale_of(unsigned bucket) {
    const unsigned e = exponent_of(bucket);
    return e == 0 ? 0 : static_cast<int>(e) - 1;
}

// The wide integer rounded once to binary64, to nearest with ties to even.
double round_to_binary64(wide_integer& sum) {
    const bool negative = sum.negative();
    if (negative) sum.negate();
    const int top = sum.top_bit();
    double magnitude = 0.0;
    if (top < 53) {
        // Below 2^53 units every value is a binary64 as it stands.
        bool sticky = false;
        magnitude = std::ldexp(static_cast<double>(sum.bits_from(0, sticky)), -1074);
    } else {
        bool rest = false;
        const std::uint64_t window = sum.bits_from(top - 63, rest);
        std::uint64_t kept = window >> 11;
        const bool half = ((window >> 10) & 1) != 0;
        rest = rest || (window & 0x3FF) != 0;
        if (half && (rest || (kept & 1) != 0)) ++kept;
        // ldexp gives infinity past the range, as the rounding would.
        magnitude = std::ldexp(static_cast<double>(kept), top - 52 - 1074);
    }
    return negative ? -magnitude : magnitude;
}

// Infinities and NaNs, read again from the values once one was seen.
double special_result(std::span<const double> values, bool magnitudes) {
    bool plus_infinity = false;
    bool minus_infinity = false;
    for (const double x : values) {
        if (std::isnan(x)) {
            const auto bits = std::bit_cast<std::uint64_t>(x) | (std::uint64_t{1} << 51);
            return magnitudes ? std::fabs(std::bit_cast<double>(bits))
                              : std::bit_cast<double>(bits);
        }
        if (std::isinf(x)) {
            (x > 0 || magnitudes ? plus_infinity : minus_infinity) = true;
        }
    }
    if (plus_infinity && minus_infinity) {
        return std::bit_cast<double>(std::uint64_t{0xFFF8000000000000});  // x86's default NaN
    }
    return plus_infinity ? std::numeric_limits<double>::infinity()
                         : -std::numeric_limits<double>::infinity();
}

template <bool magnitudes>
double sum_exactly(std::span<const double> values) {
    constexpr std::uint64_t sign_mask = magnitudes ? ~(std::uint64_t{1} << 63) : ~std::uint64_t{0};
    std::array<std::uint64_t, bucket_count> buckets{};
    wide_integer wide;
    bool special = false;
    // Whether bucket 0 or 0x800 wrapped: it may then hold exactly 0 although
    // values with an extra hidden bit went into it.
    bool small_wrapped = false;
    const auto add = [&](double x) {
        const std::uint64_t bits = std::bit_cast<std::uint64_t>(x) & sign_mask;
        const auto bucket = static_cast<unsigned>(bits >> 52);
        const std::uint64_t before = buckets[bucket];
        buckets[bucket] = before + significand_of(bits);
        if (buckets[bucket] < before) [[unlikely]] {
            // The bucket wrapped: its lost 2^64 goes into the wide integer.
            if (exponent_of(bucket) == special_exponent) {
                special = true;
            } else {
                small_wrapped = small_wrapped || exponent_of(bucket) == 0;
                wide.add_shifted(1, scale_of(bucket) + 64, bucket >= 0x800);
            }
        }
    };
    // Eight at a time, so that the loop's own count costs little beside
    // them. The values are read once: fetched ahead without keeping them in
    // the cache, they leave the buckets there.
    constexpr std::size_t ahead = 128;
    const std::size_t n = values.size();
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        if (i + ahead < n) __builtin_prefetch(values.data() + i + ahead, 0, 0);
        add(values[i]);
        add(values[i + 1]);
        add(values[i + 2]);
        add(values[i + 3]);
        add(values[i + 4]);
        add(values[i + 5]);
        add(values[i + 6]);
        add(values[i + 7]);
    }
    for (; i < n; ++i) add(values[i]);
    // The hidden bits that zeros and subnormals were given, counted again
    // only when there are any. Every value adds at least 2^52 to its bucket,
    // so a bucket that took some and holds 0 has wrapped.
    constexpr unsigned minus_zero_bucket = 0x800;
    if (small_wrapped || buckets[0] != 0 || buckets[minus_zero_bucket] != 0) {
        std::uint64_t positive = 0;
        std::uint64_t negative = 0;
        for (const double x : values) {
            const std::uint64_t bits = std::bit_cast<std::uint64_t>(x) & sign_mask;
            if ((bits & exponent_bits) != 0) continue;
            ++((bits & sign_bit) != 0 ? negative : positive);
        }
        wide.add_shifted(positive, 52, true);
        wide.add_shifted(negative, 52, false);
    }
    for (unsigned b = 0; b < bucket_count; ++b) {
        if (buckets[b] == 0) continue;
        if (exponent_of(b) == special_exponent) {
            special = true;
        } else {
            wide.add_shifted(buckets[b], scale_of(b), b >= 0x800);
        }
    }
    if (special) return special_result(values, magnitudes);
    const double sum = round_to_binary64(wide);
    if (sum == 0.0 && !magnitudes && !values.empty()) {
        for (const double x : values) {
            if (std::bit_cast<std::uint64_t>(x) != std::bit_cast<std::uint64_t>(-0.0)) return 0.0;
        }
        return -0.0;
    }
    return sum;
}

}  // namespace

double exact_sum(std::span<const double> values) { return sum_exactly<false>(values); }

double exact_sum_of_magnitudes(std::span<const double> values) { return sum_exactly<true>(values); }

}  // namespace probe
