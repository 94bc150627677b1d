/*
 * Arranges values, or the positions of values, in a chosen order: as given, reversed, sorted by
 * value or by magnitude, or shuffled from a seed. One template makes every order for both kinds of
 * item, so positions and values arranged alike agree. Separately, an array already sorted
 * ascending can be streamed in all four sorted orders at once, a piece at a time, without sorting
 * again. Position lists can also be derived from a list already made for the same values, which
 * relies on each descending order being exactly its ascending one reversed, ties included.
 */
#include "core/orders.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <memory>
#include <numeric>
#include <type_traits>
#include <utility>

#include "core/magnitude_merge.h"
#include "core/radix_sort.h"
#include "core/sorted_running_sums.h"

namespace probe {
namespace {

// The state moves by a fixed odd step modulo 2^64 and mixing touches only the output, so a seed
// fixes the whole sequence. Changing any constant or shift changes every shuffle made from a given
// seed.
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
        // This is 2^64 mod bound, computed in wrapping arithmetic; bound must not be 0. Rejecting
        // draws below it leaves a multiple of bound: for bound 3 it is 1, so only the draw 0 is
        // repeated and each remainder is equally likely.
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
            // keys[k] belongs to items[k], so both are filled in the items' present order before
            // the sort.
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
            // Reversing also turns ties round: for the values 2, 1, 2 the ascending positions are
            // 1, 0, 2 and the descending ones 2, 0, 1. A stable descending sort would give 0, 2, 1
            // and no longer match reverse_of.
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
            // Fisher-Yates from the back: slot i - 1 swaps with one of the first i, itself
            // included. The draws depend on the seed and the count alone, so shuffled positions
            // name the same order as shuffled values.
            for (std::size_t i = items.size(); i > 1; --i) {
                std::swap(items[i - 1], items[static_cast<std::size_t>(random.below(i))]);
            }
            break;
        }
    }
}

}  // namespace

// Works on what `values` holds now: reversed flips the present contents and shuffled permutes
// them, while a sort gives the same result from any starting order.
void arrange_in_place(order_kind order, std::uint64_t seed, std::span<double> values,
                      unsigned threads) {
    put_in_order(
        order, seed, values, [](double x) { return x; }, threads);
}

namespace {

// Values taken from a merge at a time.
constexpr std::size_t merge_piece = 4096;

}  // namespace

// `ascending` must already be sorted by total_order_key. Slots 0 to 3 are ascending, descending,
// and smallest and largest magnitude first; an unwanted slot is passed as an empty span. Spans 1
// to 3 view buffers that the next piece overwrites, so `take` must use them before it returns.
// Empty input makes no call.
void in_sorted_orders(
    std::span<const double> ascending, const std::array<bool, 4>& wanted,
    const std::function<void(const std::array<std::span<const double>, 4>&)>& take,
    sorted_running_sums* alongside) {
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
            // The descending piece is the matching stretch from the far end, read backwards. With
            // 10,000 values the second piece has at = 4096 and n = 4096, and copies indices 5903
            // down to 1808.
            const auto end = ascending.end() - static_cast<std::ptrdiff_t>(at);
            std::reverse_copy(end - static_cast<std::ptrdiff_t>(n), end, descending.begin());
            pieces[1] = std::span<const double>(descending.data(), n);
        }
        if (alongside != nullptr) {
            alongside->add(ascending.subspan(at, n), ascending.subspan(size - at - n, n),
                           smallest_first, smallest.data(), largest_first, largest.data());
        }
        // The merges that the sums beside them have not made.
        const bool small = wanted[2] && (alongside == nullptr || !alongside->sums(2));
        const bool large = wanted[3] && (alongside == nullptr || !alongside->sums(3));
        // Each merge keeps its own place, so it may advance only once a piece; taking again after
        // `alongside` has would skip n values.
        if (small && large) {
            magnitude_merge::take(smallest_first, smallest.data(), largest_first, largest.data(),
                                  n);
        } else if (small) {
            smallest_first.take(smallest.data(), n);
        } else if (large) {
            largest_first.take(largest.data(), n);
        }
        if (wanted[2]) pieces[2] = std::span<const double>(smallest.data(), n);
        if (wanted[3]) pieces[3] = std::span<const double>(largest.data(), n);
        take(pieces);
        at += n;
    }
}

// Entry k is the index of the value that comes k-th: 3, 1, 2 ascending gives 1, 2, 0. Indices are
// 32 bits wide, which bounds how many values can be named.
std::vector<std::uint32_t> positions_in_order(order_kind order, std::uint64_t seed,
                                              std::span<const double> values) {
    std::vector<std::uint32_t> positions(values.size());
    std::iota(positions.begin(), positions.end(), std::uint32_t{0});
    put_in_order(order, seed, std::span<std::uint32_t>(positions),
                 [&](std::uint32_t p) { return values[p]; });
    return positions;
}

// The given and reversed orders follow from the count and a flag, so no list is stored for them.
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

// `known` must hold the positions of these same values in known_order, made with known_seed;
// nothing here checks that.
order_positions::order_positions(order_kind order, std::uint64_t seed,
                                 std::span<const double> values, order_kind known_order,
                                 std::uint64_t known_seed, const order_positions& known)
    : count_(values.size()), reversed_(order == order_kind::reversed) {
    if (order == order_kind::given || order == order_kind::reversed) return;
    // The seed matters to a shuffle alone. A known order that stores no list cannot match here or
    // below, since given and reversed have already returned.
    if (order == known_order && (order != order_kind::shuffled || seed == known_seed)) {
        held_ = known.held_;
    } else if (reverse_of(order, known_order)) {
        held_.assign(known.held_.rbegin(), known.held_.rend());
    } else {
        held_ = positions_in_order(order, seed, values);
    }
}

}  // namespace probe
