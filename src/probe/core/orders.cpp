#include "core/orders.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <memory>
#include <numeric>
#include <type_traits>
#include <utility>

#include "core/radix_sort.h"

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
// values for themselves, or positions for the values there. Positions are
// sorted stably, so equal keys keep their order; values are radix sorted in
// place, since equal keys are equal values, which any sort leaves alike.
template <class T, class ValueOf>
void put_in_order(order_kind order, std::uint64_t seed, std::span<T> items, ValueOf value_of,
                  unsigned threads = 1) {
    const auto sort_by = [&](auto key, [[maybe_unused]] auto value_of_key) {
        if constexpr (std::is_same_v<T, double>) {
            radix_sort(items, key, value_of_key, threads);
        } else {
            std::vector<std::uint64_t> keys(items.size());
            std::transform(items.begin(), items.end(), keys.begin(),
                           [&](const T& item) { return key(value_of(item)); });
            stable_radix_sort(items, keys);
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
            // Lambdas rather than the functions themselves, so that
            // they are inlined into every pass.
            sort_by([](double x) { return total_order_key(x); },
                    [](std::uint64_t k) { return value_of_total_order_key(k); });
            if (order == order_kind::descending) std::reverse(items.begin(), items.end());
            break;
        case order_kind::abs_ascending:
        case order_kind::abs_descending:
            sort_by([](double x) { return magnitude_key(x); },
                    [](std::uint64_t k) { return value_of_magnitude_key(k); });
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

void arrange_in_place(order_kind order, std::uint64_t seed, std::span<double> values,
                      unsigned threads) {
    put_in_order(
        order, seed, values, [](double x) { return x; }, threads);
}

namespace {

// Values taken from a merge at a time.
constexpr std::size_t merge_piece = 4096;

// The values of an ascending array in order of magnitude, taken a piece at
// a time: its negative run read backwards merged with its positive run.
class magnitude_merge {
public:
    magnitude_merge(std::span<const double> ascending, bool largest_first)
        : ascending_(ascending), largest_first_(largest_first) {
        // Negatives, -0 and -NaN included, come first in the total order.
        const auto positive = std::partition_point(ascending.begin(), ascending.end(),
                                                   [](double x) { return std::signbit(x); });
        const auto split = static_cast<std::size_t>(positive - ascending.begin());
        negatives_left_ = split;
        positives_left_ = ascending.size() - split;
        negative_ = largest_first ? 0 : split - 1;  // wraps when there are none
        positive_ = largest_first ? ascending.size() - 1 : split;
        inward_ = largest_first ? 1 : std::size_t(0) - 1;
    }

    // Writes the next `count` values, no more than are left, to `out`.
    void take(double* out, std::size_t count) {
        std::size_t filled = 0;
        while (filled < count && both_runs_left() != 0) {
            const std::size_t room = std::min(count - filled, both_runs_left());
            for (std::size_t k = 0; k < room; ++k) out[filled++] = step();
        }
        // Then the rest of one run, in its direction.
        for (; filled < count && negatives_left_ != 0; --negatives_left_, negative_ += inward_) {
            out[filled++] = ascending_[negative_];
        }
        for (; filled < count && positives_left_ != 0; --positives_left_, positive_ -= inward_) {
            out[filled++] = ascending_[positive_];
        }
    }

    // The same for two merges at once: each step waits on the one before
    // it, so two independent ones in one loop take little longer than one.
    static void take(magnitude_merge& a, double* a_out, magnitude_merge& b, double* b_out,
                     std::size_t count) {
        std::size_t filled = 0;
        while (filled < count && a.both_runs_left() != 0 && b.both_runs_left() != 0) {
            const std::size_t room =
                std::min({count - filled, a.both_runs_left(), b.both_runs_left()});
            for (std::size_t k = 0; k < room; ++k, ++filled) {
                a_out[filled] = a.step();
                b_out[filled] = b.step();
            }
        }
        a.take(a_out + filled, count - filled);
        b.take(b_out + filled, count - filled);
    }

private:
    // How many steps can be taken before either run ends.
    std::size_t both_runs_left() const { return std::min(negatives_left_, positives_left_); }

    // One value while both runs have some. The choice is made without a
    // branch, which a merge of random values would mispredict half the time.
    double step() {
        // Shifted out, the signs leave the magnitudes, negative below
        // positive; a negative's key never equals a positive's.
        const auto n = std::bit_cast<std::uint64_t>(ascending_[negative_]);
        const auto p = std::bit_cast<std::uint64_t>(ascending_[positive_]);
        const std::uint64_t nk = n << 1;
        const std::uint64_t pk = p << 1 | 1;
        const bool take_negative = largest_first_ ? nk > pk : nk < pk;
        const std::size_t taken = take_negative ? 1 : 0;
        const std::uint64_t mask = std::uint64_t{0} - taken;
        negative_ += inward_ & static_cast<std::size_t>(mask);
        positive_ -= inward_ & ~static_cast<std::size_t>(mask);
        negatives_left_ -= taken;
        positives_left_ -= 1 - taken;
        return std::bit_cast<double>((n & mask) | (p & ~mask));
    }

    std::span<const double> ascending_;
    bool largest_first_;
    // Negatives grow in magnitude towards the start, positives towards the
    // end: smallest first reads both outwards from the split, largest first
    // inwards from the ends.
    std::size_t negatives_left_ = 0;
    std::size_t positives_left_ = 0;
    std::size_t negative_ = 0;
    std::size_t positive_ = 0;
    std::size_t inward_ = 1;
};

}  // namespace

void in_sorted_orders(
    std::span<const double> ascending, const std::array<bool, 4>& wanted,
    const std::function<void(const std::array<std::span<const double>, 4>&)>& take) {
    std::array<double, merge_piece> descending;
    std::array<double, merge_piece> smallest;
    std::array<double, merge_piece> largest;
    magnitude_merge smallest_first(ascending, false);
    magnitude_merge largest_first(ascending, true);
    const std::size_t size = ascending.size();
    for (std::size_t at = 0; at < size;) {
        const std::size_t n = std::min(size - at, merge_piece);
        std::array<std::span<const double>, 4> pieces;
        if (wanted[0]) pieces[0] = ascending.subspan(at, n);
        if (wanted[1]) {
            const auto end = ascending.end() - static_cast<std::ptrdiff_t>(at);
            std::reverse_copy(end - static_cast<std::ptrdiff_t>(n), end, descending.begin());
            pieces[1] = std::span<const double>(descending.data(), n);
        }
        if (wanted[2] && wanted[3]) {
            magnitude_merge::take(smallest_first, smallest.data(), largest_first, largest.data(),
                                  n);
        } else if (wanted[2]) {
            smallest_first.take(smallest.data(), n);
        } else if (wanted[3]) {
            largest_first.take(largest.data(), n);
        }
        if (wanted[2]) pieces[2] = std::span<const double>(smallest.data(), n);
        if (wanted[3]) pieces[3] = std::span<const double>(largest.data(), n);
        take(pieces);
        at += n;
    }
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

namespace {

// Whether one order is the other read backwards, as put_in_order makes them.
bool reverse_of(order_kind a, order_kind b) {
    const auto pair = [&](order_kind x, order_kind y) {
        return (a == x && b == y) || (a == y && b == x);
    };
    return pair(order_kind::given, order_kind::reversed) ||
           pair(order_kind::ascending, order_kind::descending) ||
           pair(order_kind::abs_ascending, order_kind::abs_descending);
}

}  // namespace

order_positions::order_positions(order_kind order, std::uint64_t seed,
                                 std::span<const double> values, order_kind known_order,
                                 std::uint64_t known_seed, const order_positions& known)
    : count_(values.size()), reversed_(order == order_kind::reversed) {
    if (order == order_kind::given || order == order_kind::reversed) return;
    if (order == known_order && (order != order_kind::shuffled || seed == known_seed)) {
        held_ = known.held_;
    } else if (reverse_of(order, known_order)) {
        held_.assign(known.held_.rbegin(), known.held_.rend());
    } else {
        held_ = positions_in_order(order, seed, values);
    }
}

}  // namespace probe
