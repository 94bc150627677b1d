#include "orders.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <numeric>
#include <type_traits>

namespace probe {
namespace {

class splitmix64 {
public:
    explicit splitmix64(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
        return z ^ (z >> 31);
    }
    // Uniform in [0, bound), without modulo bias.
    std::uint64_t below(std::uint64_t bound) {
        const std::uint64_t threshold = (0 - bound) % bound;
        for (;;) {
            const std::uint64_t r = next();
            if (r >= threshold) return r % bound;
        }
    }

private:
    std::uint64_t state_;
};

// Below this many values a bucket is sorted by comparison.
constexpr std::size_t radix_cutoff = 64;
// The first digit is wide, so that one pass over memory leaves buckets that
// mostly fit in cache; the rest are bytes.
constexpr int first_digit_bits = 16;
constexpr int digit_bits = 8;
// A bucket up to this size (1 MiB of values) is finished least significant
// digit first through a scratch array of its size: passes without a branch
// to mispredict or a chain of swaps to wait on, in cache.
constexpr std::size_t lsd_most = std::size_t{1} << 17;

template <class Key>
void sort_by_comparison(std::span<double> values, Key key) {
    std::sort(values.begin(), values.end(), [&](double a, double b) { return key(a) < key(b); });
}

// Sorts values whose keys agree above bit `top`, a byte at a time from the
// lowest, each pass stable.
template <class Key>
void lsd_radix_sort(std::span<double> values, Key key, int top, std::vector<double>& scratch) {
    const std::size_t n = values.size();
    if (n < radix_cutoff) return sort_by_comparison(values, key);
    constexpr std::size_t most_passes = 64 / digit_bits;
    const auto passes = static_cast<std::size_t>((top + digit_bits - 1) / digit_bits);
    constexpr std::size_t byte_mask = 0xFF;
    std::array<std::array<std::uint32_t, 256>, most_passes> count{};
    for (const double x : values) {
        const std::uint64_t k = key(x);
        for (std::size_t p = 0; p < passes; ++p) ++count[p][(k >> (p * digit_bits)) & byte_mask];
    }
    if (scratch.size() < n) scratch.resize(n);
    double* from = values.data();
    double* to = scratch.data();
    for (std::size_t p = 0; p < passes; ++p) {
        const std::size_t shift = p * digit_bits;
        const auto byte = [&](double x) {
            return static_cast<std::size_t>(key(x) >> shift) & byte_mask;
        };
        // Every key has the same byte here: the pass would move nothing.
        if (count[p][byte(from[0])] == n) continue;
        std::array<std::uint32_t, 256> next{};
        for (std::size_t d = 1; d < 256; ++d) next[d] = next[d - 1] + count[p][d - 1];
        for (std::size_t i = 0; i < n; ++i) to[next[byte(from[i])]++] = from[i];
        std::swap(from, to);
    }
    if (from != values.data()) std::copy(from, from + n, values.data());
}

// Most significant digit first, in place (American flag sort).
template <class Key>
void radix_sort(std::span<double> values, Key key, int shift, int bits,
                std::vector<double>& scratch) {
    if (values.size() < radix_cutoff || shift < 0) return sort_by_comparison(values, key);
    const std::size_t buckets = std::size_t{1} << bits;
    const auto digit = [&](double x) {
        return static_cast<std::size_t>(key(x) >> shift) & (buckets - 1);
    };
    // A bucket agrees on every bit from `shift` up.
    const auto finish = [&](std::span<double> bucket) {
        if (bucket.size() <= lsd_most) {
            lsd_radix_sort(bucket, key, shift, scratch);
        } else {
            radix_sort(bucket, key, shift - digit_bits, digit_bits, scratch);
        }
    };
    std::vector<std::size_t> count(buckets);
    for (const double x : values) ++count[digit(x)];
    // One bucket holds them all: nothing to move at this digit.
    if (std::find(count.begin(), count.end(), values.size()) != count.end()) return finish(values);
    std::vector<std::size_t> start(buckets + 1);
    for (std::size_t b = 0; b < buckets; ++b) start[b + 1] = start[b] + count[b];
    std::vector<std::size_t> next(start.begin(), start.end() - 1);
    // Each value goes straight to its bucket's next free place, and the one
    // it displaces goes on to its own, until the cycle closes.
    for (std::size_t b = 0; b < buckets; ++b) {
        while (next[b] < start[b + 1]) {
            double x = values[next[b]];
            for (std::size_t d = digit(x); d != b; d = digit(x)) std::swap(x, values[next[d]++]);
            values[next[b]++] = x;
        }
    }
    for (std::size_t b = 0; b < buckets; ++b) {
        if (count[b] > 1) finish(values.subspan(start[b], count[b]));
    }
}

template <class Key>
void radix_sort(std::span<double> values, Key key) {
    std::vector<double> scratch;
    if (values.size() <= lsd_most) return lsd_radix_sort(values, key, 64, scratch);
    radix_sort(values, key, 64 - first_digit_bits, first_digit_bits, scratch);
}

// Puts `items` in the order, each standing for the value value_of(item):
// values for themselves, or positions for the values there. Positions are
// sorted stably, so equal keys keep their order; values are radix sorted in
// place, since equal keys are equal values, which any sort leaves alike.
template <class T, class ValueOf>
void put_in_order(order_kind order, std::uint64_t seed, std::span<T> items, ValueOf value_of) {
    const auto sort_by = [&](auto key) {
        if constexpr (std::is_same_v<T, double>) {
            radix_sort(items, key);
        } else {
            std::stable_sort(items.begin(), items.end(), [&](const T& a, const T& b) {
                return key(value_of(a)) < key(value_of(b));
            });
        }
    };
    switch (order) {
        case order_kind::given:
            break;
        case order_kind::reversed:
            std::reverse(items.begin(), items.end());
            break;
        case order_kind::ascending:
        case order_kind::descending:
            sort_by([](double x) { return total_order_key(x); });
            if (order == order_kind::descending) std::reverse(items.begin(), items.end());
            break;
        case order_kind::abs_ascending:
        case order_kind::abs_descending:
            sort_by([](double x) { return magnitude_key(x); });
            if (order == order_kind::abs_descending) std::reverse(items.begin(), items.end());
            break;
        case order_kind::shuffled: {
            splitmix64 random(seed);
            for (std::size_t i = items.size(); i > 1; --i) {
                std::swap(items[i - 1], items[static_cast<std::size_t>(random.below(i))]);
            }
            break;
        }
    }
}

}  // namespace

void arrange_in_place(order_kind order, std::uint64_t seed, std::span<double> values) {
    put_in_order(order, seed, values, [](double x) { return x; });
}

void arrange(order_kind order, std::uint64_t seed, std::span<const double> values,
             std::span<double> out) {
    std::copy(values.begin(), values.end(), out.begin());
    arrange_in_place(order, seed, out);
}

void in_magnitude_order(std::span<const double> ascending, bool largest_first,
                        const std::function<void(std::span<const double>)>& take) {
    constexpr std::size_t piece = 4096;
    std::array<double, piece> out;
    // Negatives, -0 and -NaN included, come first in the total order.
    const auto positive = std::partition_point(ascending.begin(), ascending.end(),
                                               [](double x) { return std::signbit(x); });
    const auto split = static_cast<std::size_t>(positive - ascending.begin());
    // Negatives grow in magnitude towards the start, positives towards the
    // end; a negative's key never equals a positive's.
    std::size_t negatives_left = split;
    std::size_t positives_left = ascending.size() - split;
    std::size_t negative = largest_first ? 0 : split - 1;  // wraps when there are none
    std::size_t positive_at = largest_first ? ascending.size() - 1 : split;
    const std::size_t inward = largest_first ? 1 : std::size_t(0) - 1;
    std::size_t filled = 0;
    const auto flush = [&] {
        take(std::span<const double>(out.data(), filled));
        filled = 0;
    };
    // Both runs have values: the choice is made without a branch, which a
    // merge of random values would mispredict half the time.
    while (negatives_left != 0 && positives_left != 0) {
        const std::size_t room = std::min({piece - filled, negatives_left, positives_left});
        for (std::size_t k = 0; k < room; ++k) {
            // Shifted out, the signs leave the magnitudes, negative below positive.
            const auto n = std::bit_cast<std::uint64_t>(ascending[negative]);
            const auto p = std::bit_cast<std::uint64_t>(ascending[positive_at]);
            const std::uint64_t nk = n << 1;
            const std::uint64_t pk = p << 1 | 1;
            const bool take_negative = largest_first ? nk > pk : nk < pk;
            const std::size_t taken = take_negative ? 1 : 0;
            const std::uint64_t mask = std::uint64_t{0} - taken;
            out[filled++] = std::bit_cast<double>((n & mask) | (p & ~mask));
            negative += inward & static_cast<std::size_t>(mask);
            positive_at -= inward & ~static_cast<std::size_t>(mask);
            negatives_left -= taken;
            positives_left -= 1 - taken;
        }
        if (filled == piece) flush();
    }
    // Then the rest of one run, in its direction.
    for (; negatives_left != 0; --negatives_left, negative += inward) {
        out[filled++] = ascending[negative];
        if (filled == piece) flush();
    }
    for (; positives_left != 0; --positives_left, positive_at -= inward) {
        out[filled++] = ascending[positive_at];
        if (filled == piece) flush();
    }
    if (filled != 0) take(std::span<const double>(out.data(), filled));
}

std::vector<std::uint32_t> positions_in_order(order_kind order, std::uint64_t seed,
                                              std::span<const double> values) {
    std::vector<std::uint32_t> positions(values.size());
    std::iota(positions.begin(), positions.end(), std::uint32_t{0});
    put_in_order(order, seed, std::span<std::uint32_t>(positions),
                 [&](std::uint32_t p) { return values[p]; });
    return positions;
}

order_positions::order_positions(order_kind order, std::uint64_t seed,
                                 std::span<const double> values)
    : count_(values.size()), reversed_(order == order_kind::reversed) {
    if (order != order_kind::given && order != order_kind::reversed)
        held_ = positions_in_order(order, seed, values);
}

}  // namespace probe
