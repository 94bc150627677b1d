// The orders: sorted by value and by magnitude with every special where it
// belongs, the radix sort against comparison sorts, and the shuffle.
#include "core/orders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <utility>
#include <vector>

#include "core/configuration.h"
#include "probe/core/awkward_values.h"

namespace {

using namespace probe;
using probe::test_values::awkward_values;
using probe::test_values::bits_of;
using probe::test_values::sorted_by;

// The vector is taken by value, so the in-place arrangement works on a copy and a test can reuse
// one input for several orders.
std::vector<double> arranged(order_kind order, std::vector<double> values, std::uint64_t seed = 0) {
    arrange_in_place(order, seed, values);
    return values;
}

TEST(Orders, SortByValueAndMagnitude) {
    // Holds both zeros and both 3 and -3, the pairs whose place depends on a tie rule rather than
    // on plain comparison.
    const std::vector<double> v = {3, -3, 0.0, -0.0, -1, 2};
    EXPECT_EQ(arranged(order_kind::given, v), v);
    EXPECT_EQ(arranged(order_kind::reversed, v), (std::vector<double>{2, -1, -0.0, 0.0, -3, 3}));
    const auto ascending = arranged(order_kind::ascending, v);
    EXPECT_EQ(ascending, (std::vector<double>{-3, -1, -0.0, 0.0, 2, 3}));
    // Vector equality treats -0.0 and 0.0 as equal, so the check above would pass with the zeros
    // swapped; only their sign bits show which came first.
    EXPECT_TRUE(std::signbit(ascending[2]) && !std::signbit(ascending[3]));
    EXPECT_EQ(arranged(order_kind::descending, v), (std::vector<double>{3, 2, 0.0, -0.0, -1, -3}));
    // Equal magnitudes: the negative first, so that the reversal differs.
    const auto by_magnitude = arranged(order_kind::abs_ascending, v);
    EXPECT_EQ(by_magnitude, (std::vector<double>{-0.0, 0.0, -1, 2, -3, 3}));
    EXPECT_TRUE(std::signbit(by_magnitude[0]));
    EXPECT_EQ(arranged(order_kind::abs_descending, v),
              (std::vector<double>{3, -3, 2, -1, 0.0, -0.0}));
}

// The sign bit decides the end: the negative NaN goes below -infinity and the positive one above
// every number. Both are checked with isnan and signbit, since no equality holds for a NaN.
TEST(Orders, NaNsSortToTheEnds) {
    const double nan = std::nan("");
    const double infinity = std::numeric_limits<double>::infinity();
    const auto ascending = arranged(order_kind::ascending, {1.0, nan, -nan, -infinity});
    EXPECT_TRUE(std::isnan(ascending[0]) && std::signbit(ascending[0]));
    EXPECT_EQ(ascending[1], -infinity);
    EXPECT_EQ(ascending[2], 1.0);
    EXPECT_TRUE(std::isnan(ascending[3]) && !std::signbit(ascending[3]));
}

TEST(Orders, RadixSortAndSortedOrdersAgreeWithComparisonSorts) {
    // Covers the empty and the single-value input, both sides of 4096, and sizes well beyond it.
    constexpr std::size_t counts[] = {0, 1, 5, 70, 4095, 4096, 4097, 20000, 300000};
    for (const std::size_t count : counts) {
        for (const int signs : {-1, 0, 1}) {  // only negatives, both, only positives
            std::vector<double> v = awkward_values(count, count + 3);
            // In ascending order magnitudes fall through the negatives and rise through the
            // positives, so an order by magnitude draws on both ends. With one sign only, one of
            // those two runs is empty. fabs works on the sign bit, so zeros and NaNs are moved to
            // the chosen side as well.
            if (signs != 0) {
                for (double& x : v) x = signs < 0 ? -std::fabs(x) : std::fabs(x);
            }
            const auto ascending = arranged(order_kind::ascending, v);
            // Compared as bits, because NaNs would never be equal and the two zeros always would.
            // A wrong order stops the test, as ascending is the input to everything that follows.
            ASSERT_EQ(bits_of(ascending), bits_of(sorted_by(v, total_order_key))) << count;
            const auto by_magnitude = sorted_by(v, magnitude_key);
            std::vector<double> descending = ascending;
            std::reverse(descending.begin(), descending.end());
            std::vector<double> largest_first = by_magnitude;
            std::reverse(largest_first.begin(), largest_first.end());
            // The index is the order's number throughout: expected[o], wanted[o], pieces[o] and
            // made[o] all speak of the same one.
            const std::vector<double>* const expected[] = {&ascending, &descending, &by_magnitude,
                                                           &largest_first};
            // Every order alone, both magnitude orders (merged side by side),
            // and all four.
            const std::array<bool, 4> wanted_sets[] = {
                {true, false, false, false}, {false, true, false, false},
                {false, false, true, false}, {false, false, false, true},
                {false, false, true, true},  {true, true, true, true}};
            for (const auto& wanted : wanted_sets) {
                // The pieces of each order are joined here, so the test fixes their content and
                // sequence but not where one ends and the next begins.
                std::array<std::vector<double>, 4> made;
                in_sorted_orders(
                    ascending, wanted, [&](const std::array<std::span<const double>, 4>& pieces) {
                        // The wanted pieces are as long as one another, the others empty.
                        const std::size_t length = std::max({pieces[0].size(), pieces[1].size(),
                                                             pieces[2].size(), pieces[3].size()});
                        // An empty round is not allowed, so for a count of 0 the callback must not
                        // run at all, and made then equals the empty expected vectors.
                        EXPECT_NE(length, 0U);
                        for (std::size_t o = 0; o < 4; ++o) {
                            // An order that was not asked for must come as an empty span, not as
                            // unrequested data.
                            EXPECT_EQ(pieces[o].size(), wanted[o] ? length : 0);
                            made[o].insert(made[o].end(), pieces[o].begin(), pieces[o].end());
                        }
                    });
                for (std::size_t o = 0; o < 4; ++o) {
                    if (!wanted[o]) continue;
                    EXPECT_EQ(bits_of(made[o]), bits_of(*expected[o]))
                        << count << " " << signs << " order " << o;
                }
            }
        }
    }
}

// A trace names each addend's place in the input: equal values, the same
// bits, keep the order they came in, and only a descending order reverses it.
TEST(Orders, PositionsInOrderAgreeWithAStableComparisonSort) {
    for (const std::size_t count :
         {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{5000}, std::size_t{300000}}) {
        std::vector<double> v = awkward_values(count, count + 5);
        // Every third value one of a few, so that many are equal.
        for (std::size_t i = 0; i < v.size(); i += 3) v[i] = v[(i / 3) % 5];
        const auto stable = [&](auto key, bool reversed) {
            std::vector<std::uint32_t> p(v.size());
            std::iota(p.begin(), p.end(), std::uint32_t{0});
            std::stable_sort(p.begin(), p.end(), [&](std::uint32_t a, std::uint32_t b) {
                return key(v[a]) < key(v[b]);
            });
            if (reversed) std::reverse(p.begin(), p.end());
            return p;
        };
        const auto by_value = [](double x) { return total_order_key(x); };
        const auto by_magnitude = [](double x) { return magnitude_key(x); };
        EXPECT_EQ(positions_in_order(order_kind::ascending, 0, v), stable(by_value, false))
            << count;
        EXPECT_EQ(positions_in_order(order_kind::descending, 0, v), stable(by_value, true))
            << count;
        EXPECT_EQ(positions_in_order(order_kind::abs_ascending, 0, v), stable(by_magnitude, false))
            << count;
        EXPECT_EQ(positions_in_order(order_kind::abs_descending, 0, v), stable(by_magnitude, true))
            << count;
    }
}

// An order's positions made from another's, copied or reversed where the
// two are one order or each other's reverse, are those made anew: for every
// pair of orders, on values of which many are equal.
TEST(Orders, PositionsBesideAnotherOrdersAreTheirOwn) {
    std::vector<double> v = awkward_values(3000, 41);
    for (std::size_t i = 0; i < v.size(); i += 4) v[i] = v[(i / 4) % 7];
    const std::pair<order_kind, std::uint64_t> orders[] = {
        {order_kind::given, 0},         {order_kind::reversed, 0},
        {order_kind::ascending, 0},     {order_kind::descending, 0},
        {order_kind::abs_ascending, 0}, {order_kind::abs_descending, 0},
        {order_kind::shuffled, 3},      {order_kind::shuffled, 4}};
    for (const auto& [known_order, known_seed] : orders) {
        const order_positions known(known_order, known_seed, v);
        for (const auto& [order, seed] : orders) {
            const order_positions anew(order, seed, v);
            const order_positions beside(order, seed, v, known_order, known_seed, known);
            ASSERT_EQ(beside.size(), anew.size());
            for (std::size_t k = 0; k < anew.size(); ++k) {
                ASSERT_EQ(beside[k], anew[k])
                    << static_cast<int>(order) << " beside " << static_cast<int>(known_order)
                    << ", position " << k;
            }
        }
    }
}

TEST(Orders, ShuffleIsAReproduciblePermutation) {
    std::vector<double> v(10);
    // Each value is its own starting position, so the shuffled vector shows directly where every
    // element went.
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<double>(i);
    const auto once = arranged(order_kind::shuffled, v, 7);
    // The same on every platform and every run: a report must reproduce.
    EXPECT_EQ(once, (std::vector<double>{8, 1, 5, 9, 0, 4, 3, 2, 6, 7}));
    // The seed has to matter: if it were ignored, seeds 7 and 8 would give the same arrangement.
    EXPECT_NE(arranged(order_kind::shuffled, v, 8), once);
    // Sorting the result back to 0..9 proves that no value was lost or doubled, which the
    // comparison of two shuffles would not.
    auto sorted = once;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, v);
}

}  // namespace
