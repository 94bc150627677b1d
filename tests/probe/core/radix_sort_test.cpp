// The radix sort against a comparison sort on the same keys: values of
// every kind, and values that share their leading digits.
#include "core/radix_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/orders.h"
#include "probe/core/awkward_values.h"

namespace {

using namespace probe;
using probe::test_values::awkward_values;
using probe::test_values::bits_of;
using probe::test_values::sorted_by;

// Sorted as the orders sort, the keys given as lambdas to inline: a value
// returned from a function goes through the x87 on i386, which quiets a
// signalling NaN. On two threads, the groups of a large sort are shared.
std::vector<double> ascending(std::vector<double> v, unsigned threads) {
    radix_sort(
        v, [](double x) { return total_order_key(x); },
        [](std::uint64_t k) { return value_of_total_order_key(k); }, threads);
    return v;
}

std::vector<double> by_magnitude(std::vector<double> v, unsigned threads) {
    radix_sort(
        v, [](double x) { return magnitude_key(x); },
        [](std::uint64_t k) { return value_of_magnitude_key(k); }, threads);
    return v;
}

void expect_sorted_on_one_and_two_threads(const std::vector<double>& v, const char* name) {
    const auto in_total_order = bits_of(sorted_by(v, total_order_key));
    const auto in_magnitude = bits_of(sorted_by(v, magnitude_key));
    for (const unsigned threads : {1U, 2U}) {
        EXPECT_EQ(bits_of(ascending(v, threads)), in_total_order)
            << name << ", threads " << threads;
        EXPECT_EQ(bits_of(by_magnitude(v, threads)), in_magnitude)
            << name << ", threads " << threads;
    }
}

// Past the first digit's buckets, a bucket in cache and the scratch array's
// size, where the sort first splits the values into groups.
TEST(RadixSort, EveryKindOfValue) {
    for (const std::size_t count : {0u, 1u, 2u, 17u, 4097u, 140000u, 2200000u}) {
        expect_sorted_on_one_and_two_threads(awkward_values(count, count + 5),
                                             std::to_string(count).c_str());
    }
}

// Many values that share their leading key bits: the sort must look further
// down for the digits that tell them apart, or find that none do. The last
// case is big enough for a bucket of a group to be split again.
TEST(RadixSort, ClusteredValues) {
    struct clustered {
        const char* name;
        std::size_t count;
        double (*value)(std::uint64_t z);
    };
    const clustered cases[] = {
        {"one value throughout", 300000, [](std::uint64_t) { return 1.5; }},
        {"one leading digit", 300000,
         [](std::uint64_t z) { return 1 + std::ldexp(static_cast<double>(z >> 40), -29); }},
        {"two signs, leading digit each", 300000,
         [](std::uint64_t z) {
             return ((z & 1) != 0 ? -1 : 1) * (1 + std::ldexp(static_cast<double>(z >> 40), -29));
         }},
        {"one binade", 3000000,
         [](std::uint64_t z) { return 1 + std::ldexp(static_cast<double>(z >> 12), -52); }},
    };
    for (const clustered& c : cases) {
        std::vector<double> v(c.count);
        std::uint64_t z = 1;
        for (double& x : v) {
            z = z * 6364136223846793005 + 1442695040888963407;
            x = c.value(z);
        }
        expect_sorted_on_one_and_two_threads(v, c.name);
    }
}

}  // namespace
