#include "orders.h"

#include <algorithm>
#include <numeric>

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

// Puts `items` in the order, each standing for the value value_of(item):
// values for themselves, or positions for the values there. The sort is
// stable, so equal keys keep the positions' order; equal keys are equal
// values, which any sort leaves alike.
template <class T, class ValueOf>
void put_in_order(order_kind order, std::uint64_t seed, std::span<T> items, ValueOf value_of) {
    const auto sort_by = [&](auto key) {
        std::stable_sort(items.begin(), items.end(), [&](const T& a, const T& b) {
            return key(value_of(a)) < key(value_of(b));
        });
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

void arrange(order_kind order, std::uint64_t seed, std::span<const double> values,
             std::span<double> out) {
    std::copy(values.begin(), values.end(), out.begin());
    put_in_order(order, seed, out, [](double x) { return x; });
}

std::vector<std::uint32_t> positions_in_order(order_kind order, std::uint64_t seed,
                                              std::span<const double> values) {
    std::vector<std::uint32_t> positions(values.size());
    std::iota(positions.begin(), positions.end(), std::uint32_t{0});
    put_in_order(order, seed, std::span<std::uint32_t>(positions),
                 [&](std::uint32_t p) { return values[p]; });
    return positions;
}

}  // namespace probe
