#include "core/exact_sum.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "core/wide_integer.h"

namespace probe {
namespace {

// The method and its assumptions are in exact_sum.h.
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

// Where a value lies, to fetch it ahead.
const double* address_of(std::span<const double> values, std::size_t i) {
    return values.data() + i;
}

template <class T>
const T* address_of(const strided_values<T>& values, std::size_t i) {
    return values.first + static_cast<std::ptrdiff_t>(i) * values.stride;
}

std::span<const double> part_of(std::span<const double> values, std::size_t start,
                                std::size_t count) {
    return values.subspan(start, count);
}

template <class T>
strided_values<T> part_of(const strided_values<T>& values, std::size_t start, std::size_t count) {
    return {address_of(values, start), count, values.stride};
}

}  // namespace

exact_accumulator::exact_accumulator(bool magnitudes) { held_.magnitudes = magnitudes; }

void exact_accumulator::add(std::span<const double> values) { add_blocks(values); }
void exact_accumulator::add(const strided_values<double>& values) { add_blocks(values); }
void exact_accumulator::add(const strided_values<float>& values) { add_blocks(values); }

// In blocks, so that a zero, a subnormal or a special value makes only its
// own block be read again: prices have a zero every few hundred thousand.
template <class Values>
void exact_accumulator::add_blocks(const Values& values) {
    constexpr std::size_t block = 4096;
    // The first few values go straight into the wide integer: a sum of a
    // short row then costs no buckets to clear and fold.
    if (!buckets_ && held_.count + values.size() < block) {
        add_directly(values);
        return;
    }
    if (!buckets_) buckets_ = std::make_unique<bucket_array>();
    for (std::size_t start = 0; start < values.size(); start += block)
        add_values(part_of(values, start, std::min(block, values.size() - start)),
                   values.size() - std::min(values.size(), start + block));
}

namespace {

// A bucket's wrap past 2^64, seen as its new content being below the old:
// rare, so kept out of the loop, whose registers then hold only the loop's.
struct wraps {
    wide_integer& wide;
    // Whether a bucket of zeros and subnormals, or of infinities and NaNs,
    // wrapped: it may then hold what it held before although values with
    // an extra hidden bit went into it.
    bool small = false;
    bool special = false;
};

[[gnu::cold, gnu::noinline]] void note_wrap(wraps& into, unsigned bucket) {
    if (exponent_of(bucket) == special_exponent) {
        into.special = true;
        return;
    }
    into.small = into.small || exponent_of(bucket) == 0;
    // The lost 2^64 goes into the wide integer at once.
    into.wide.add_shifted(1, scale_of(bucket) + 64, bucket >= 0x800);
}

// How far ahead the values are fetched, measured: 8 KiB keeps the memory
// busy where 1 KiB left a view of every other value a third slower.
constexpr std::ptrdiff_t fetch_bytes = 8192;
constexpr std::ptrdiff_t line_bytes = 64;

// Each value's significand into its bucket, value i into lane i % 4. A
// lane's place is a constant that the addressing takes, so one register
// serves every lane.
template <bool magnitudes, class Values>
void add_to_buckets(const Values& values, std::size_t after, std::span<std::uint64_t> all_lanes,
                    wraps& wrapped) {
    std::uint64_t* const buckets = all_lanes.data();
    static_assert(exact_accumulator::lanes == 4);
    const auto add_one = [&wrapped, buckets](double x, unsigned lane) {
        std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
        if constexpr (magnitudes) bits &= ~sign_bit;
        const auto bucket = static_cast<unsigned>(bits >> 52);
        std::uint64_t& into = buckets[exact_accumulator::slot(bucket, lane)];
        const std::uint64_t before = into;
        into = before + significand_of(bits);
        if (into < before) [[unlikely]]
            note_wrap(wrapped, bucket);
    };
    // Eight at a time, so that the loop's own count costs little beside
    // them. The lines they lie on are fetched ahead with a hint of moderate
    // locality: measured against the other hints and no fetching, it is
    // the one that serves both values of a thousand exponents, whose
    // buckets outgrow the first-level cache, and values of one or two,
    // which fetching slows. The fetching runs on past the piece into the
    // values `after` it, which the next piece takes. A view's start and
    // stride are held in registers, not read again after each bucket's
    // store.
    using element = std::remove_cvref_t<decltype(*address_of(values, 0))>;
    const auto run = [&](auto step) {
        const auto* at = address_of(values, 0);
        const auto value = [&at, step](std::ptrdiff_t k) {
            return static_cast<double>(at[k * step]);
        };
        // The bytes that eight values span; a view whose values lie a line
        // or more apart is left to the processor's own fetching, which
        // keeps up with a constant stride.
        const std::ptrdiff_t span = 8 * step * static_cast<std::ptrdiff_t>(sizeof(element));
        const bool fetch = span > 0 && span <= 8 * line_bytes;
        const std::size_t ahead = fetch ? static_cast<std::size_t>(fetch_bytes / span * 8) : 0;
        const std::size_t n = values.size();
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8, at += 8 * step) {
            if (fetch && i + ahead < n + after) {
                const auto* bytes = reinterpret_cast<const char*>(at) + fetch_bytes;
                for (std::ptrdiff_t b = 0; b < span; b += line_bytes)
                    __builtin_prefetch(bytes + b, 0, 2);
            }
            add_one(value(0), 0);
            add_one(value(1), 1);
            add_one(value(2), 2);
            add_one(value(3), 3);
            add_one(value(4), 0);
            add_one(value(5), 1);
            add_one(value(6), 2);
            add_one(value(7), 3);
        }
        for (std::ptrdiff_t k = 0; i < n; ++i, ++k) add_one(value(k), static_cast<unsigned>(i % 4));
    };
    // The step a constant that the addressing and the fetching take, for
    // arrays and for views of every other value (a[::2], the real parts of
    // a complex array).
    using steps = std::ptrdiff_t;
    if constexpr (std::is_same_v<Values, std::span<const double>>) {
        run(std::integral_constant<steps, 1>{});
    } else if (values.stride == 1) {
        run(std::integral_constant<steps, 1>{});
    } else if (values.stride == 2) {
        run(std::integral_constant<steps, 2>{});
    } else {
        run(values.stride);
    }
}

}  // namespace

template <class Values>
void exact_accumulator::add_values(const Values& values, std::size_t after) {
    const std::uint64_t sign_mask = held_.magnitudes ? ~sign_bit : ~std::uint64_t{0};
    bucket_array& buckets = *buckets_;
    constexpr unsigned minus_zero_bucket = 0x800;
    // What the buckets of zeros and subnormals, and of infinities and NaNs,
    // held before this piece, in every lane.
    const auto held = [&](unsigned bucket) {
        std::array<std::uint64_t, lanes> in_lanes{};
        for (unsigned lane = 0; lane < lanes; ++lane) in_lanes[lane] = buckets[slot(bucket, lane)];
        return in_lanes;
    };
    const auto small_before = std::array{held(0), held(minus_zero_bucket)};
    const auto special_before = std::array{held(special_exponent), held(0x800 | special_exponent)};
    wraps wrapped{held_.sum};
    if (held_.magnitudes)
        add_to_buckets<true>(values, after, buckets, wrapped);
    else
        add_to_buckets<false>(values, after, buckets, wrapped);
    const bool small_wrapped = wrapped.small;
    const bool special_wrapped = wrapped.special;
    const std::size_t n = values.size();
    held_.count += n;

    // The hidden bits that zeros and subnormals were given, counted again
    // only in a piece that had any. Every value adds at least 2^52 to its
    // bucket, so a bucket that took some and holds what it held has wrapped.
    if (small_wrapped || held(0) != small_before[0] || held(minus_zero_bucket) != small_before[1]) {
        for (std::size_t k = 0; k < n; ++k) {
            const std::uint64_t bits = std::bit_cast<std::uint64_t>(double{values[k]}) & sign_mask;
            if ((bits & exponent_bits) != 0) continue;
            ++((bits & sign_bit) != 0 ? negative_small_ : positive_small_);
            if (bits == sign_bit) ++held_.minus_zeros;
        }
    }
    // Infinities and NaNs, read again from a piece that had any.
    if (special_wrapped || held(special_exponent) != special_before[0] ||
        held(0x800 | special_exponent) != special_before[1])
        note_specials(values);
}

template <class Values>
void exact_accumulator::add_directly(const Values& values) {
    const std::uint64_t sign_mask = held_.magnitudes ? ~sign_bit : ~std::uint64_t{0};
    bool specials = false;
    for (std::size_t k = 0; k < values.size(); ++k) {
        const std::uint64_t bits = std::bit_cast<std::uint64_t>(double{values[k]}) & sign_mask;
        const auto bucket = static_cast<unsigned>(bits >> 52);
        if (exponent_of(bucket) == special_exponent) {
            specials = true;
            continue;
        }
        if (bits == sign_bit) ++held_.minus_zeros;
        // Zeros and subnormals have no hidden bit.
        const std::uint64_t fraction = bits & fraction_bits;
        held_.sum.add_shifted(exponent_of(bucket) == 0 ? fraction : fraction | hidden_bit,
                              scale_of(bucket), bucket >= 0x800);
    }
    held_.count += values.size();
    if (specials) note_specials(values);
}

template <class Values>
void exact_accumulator::note_specials(const Values& values) {
    for (std::size_t k = 0; k < values.size(); ++k) {
        const double x = values[k];
        if (std::isnan(x)) {
            if (!held_.nan)
                held_.nan_bits = std::bit_cast<std::uint64_t>(x) | (std::uint64_t{1} << 51);
            held_.nan = true;
        } else if (std::isinf(x)) {
            (x > 0 || held_.magnitudes ? held_.plus_infinity : held_.minus_infinity) = true;
        }
    }
}

// A NaN wins, the first one quieted; then inf - inf is x86's default NaN.
double exact_accumulator::special_result() const {
    if (held_.nan) {
        const double nan = std::bit_cast<double>(held_.nan_bits);
        return held_.magnitudes ? std::fabs(nan) : nan;
    }
    if (held_.plus_infinity && held_.minus_infinity) {
        return std::bit_cast<double>(std::uint64_t{0xFFF8000000000000});  // x86's default NaN
    }
    return held_.plus_infinity ? std::numeric_limits<double>::infinity()
                               : -std::numeric_limits<double>::infinity();
}

exact_accumulator::exact_accumulator(const exact_parts& parts)
    : exact_accumulator(parts.magnitudes) {
    held_ = parts;
}

exact_parts exact_accumulator::parts() const {
    exact_parts p = held_;
    p.sum.add_shifted(positive_small_, 52, true);
    p.sum.add_shifted(negative_small_, 52, false);
    if (!buckets_) return p;
    const bucket_array& buckets = *buckets_;
    for (unsigned b = 0; b < bucket_count; ++b) {
        if (exponent_of(b) == special_exponent) continue;
        for (unsigned lane = 0; lane < lanes; ++lane) {
            if (buckets[slot(b, lane)] != 0)
                p.sum.add_shifted(buckets[slot(b, lane)], scale_of(b), b >= 0x800);
        }
    }
    return p;
}

void exact_accumulator::merge(const exact_accumulator& later) {
    const exact_parts p = later.parts();
    held_.sum.add(p.sum);
    held_.count += p.count;
    held_.minus_zeros += p.minus_zeros;
    if (!held_.nan && p.nan) held_.nan_bits = p.nan_bits;
    held_.nan = held_.nan || p.nan;
    held_.plus_infinity = held_.plus_infinity || p.plus_infinity;
    held_.minus_infinity = held_.minus_infinity || p.minus_infinity;
}

double exact_accumulator::result() const {
    if (held_.nan || held_.plus_infinity || held_.minus_infinity) return special_result();
    exact_parts p = parts();
    const double sum = round_to_binary64(p.sum);
    if (sum == 0.0 && !held_.magnitudes && held_.count > 0 && held_.minus_zeros == held_.count)
        return -0.0;
    return sum;
}

double exact_sum(std::span<const double> values) {
    exact_accumulator sum(false);
    sum.add(values);
    return sum.result();
}

double exact_sum_of_magnitudes(std::span<const double> values) {
    exact_accumulator sum(true);
    sum.add(values);
    return sum.result();
}

}  // namespace probe
