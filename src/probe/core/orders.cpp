#include "orders.h"

#include <algorithm>
#include <array>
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

template <class Key>
void radix_sort(std::span<double> values, Key key, int shift) {
    if (values.size() < radix_cutoff || shift < 0) {
        std::sort(values.begin(), values.end(),
                  [&](double a, double b) { return key(a) < key(b); });
        return;
    }
    const auto digit = [&](double x) { return static_cast<std::size_t>((key(x) >> shift) & 0xFF); };
    std::array<std::size_t, 256> count{};
    for (const double x : values) ++count[digit(x)];
    // One bucket holds them all: nothing to move at this digit.
    if (std::find(count.begin(), count.end(), values.size()) != count.end()) {
        radix_sort(values, key, shift - 8);
        return;
    }
    std::array<std::size_t, 257> start{};
    for (std::size_t b = 0; b < 256; ++b) start[b + 1] = start[b] + count[b];
    std::array<std::size_t, 256> next{};
    std::copy(start.begin(), start.end() - 1, next.begin());
    // Each value goes straight to its bucket's next free place, and the one
    // it displaces goes on to its own, until the cycle closes.
    for (std::size_t b = 0; b < 256; ++b) {
        while (next[b] < start[b + 1]) {
            double x = values[next[b]];
            for (std::size_t d = digit(x); d != b; d = digit(x)) std::swap(x, values[next[d]++]);
            values[next[b]++] = x;
        }
    }
    for (std::size_t b = 0; b < 256; ++b) {
        if (count[b] > 1) radix_sort(values.subspan(start[b], count[b]), key, shift - 8);
    }
}

// Puts `items` in the order, each standing for the value value_of(item):
// values for themselves, or positions for the values there. Positions are
// sorted stably, so equal keys keep their order; values are radix sorted in
// place, since equal keys are equal values, which any sort leaves alike.
template <class T, class ValueOf>
void put_in_order(order_kind order, std::uint64_t seed, std::span<T> items, ValueOf value_of) {
    const auto sort_by = [&](auto key) {
        if constexpr (std::is_same_v<T, double>) {
            radix_sort(items, key, 56);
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
            sort_by(total_order_key);
            if (order == order_kind::descending) std::reverse(items.begin(), items.end());
            break;
        case order_kind::abs_ascending:
        case order_kind::abs_descending:
            sort_by(magnitude_key);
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
