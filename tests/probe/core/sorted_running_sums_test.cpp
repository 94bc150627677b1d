// The running sums made beside the magnitude merges: each is its unit's own
// running sum over its order, in the loop that merges (one x87 unit and one
// SSE2 unit) and in passes of their own (one unit alone, the ends alone),
// across pieces, the end of a merge's run, and the units' modes.
#include "core/sorted_running_sums.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/evaluate.h"
#include "core/orders.h"
#include "probe/core/awkward_values.h"

namespace {

using namespace probe;
using probe::test_values::awkward_values;
using orders = sorted_running_sums::orders;

configuration config_of(const std::string& name) { return *parse_configuration(name).config; }

// The sum of `config`'s unit over the values in sorted order o.
std::uint64_t expected(const std::string& unit, std::size_t o, std::vector<double> values) {
    const configuration config = config_of("given/" + unit + "/recursive");
    arrange_in_place(sorted_orders[o], 0, values);
    return std::bit_cast<std::uint64_t>(sum_in_unit(config, values));
}

TEST(SortedRunningSums, EachIsItsUnitsSumInItsOrder) {
    struct units {
        const char* x87;  // "" for none
        const char* xmm;
    };
    const units unit_sets[] = {
        {"x87-64", "xmm"}, {"x87-53", "xmm-ftz"}, {"x87-24", "xmm"}, {"x87-64", ""}, {"", "xmm"}};
    std::vector<double> finite = awkward_values(9000, 5);
    std::erase_if(finite, [](double x) { return !std::isfinite(x); });
    std::vector<double> negatives = finite;
    for (double& x : negatives) x = -std::fabs(x);
    std::vector<double> positives(finite.begin(), finite.begin() + 4097);
    for (double& x : positives) x = std::fabs(x);
    std::vector<double> wide;  // partial sums past binary64's range on x87
    wide.reserve(5000);
    for (int k = 0; k < 5000; ++k) wide.push_back(std::ldexp(k % 7 - 3.0, 1000 + k % 23));
    std::vector<double> tiny;  // subnormals, which count for nothing under xmm-ftz
    tiny.reserve(5000);
    for (int k = 0; k < 5000; ++k) {
        tiny.push_back(k % 3 == 0 ? std::ldexp(k % 11 - 5.0, -1044 + k % 10)
                                  : std::ldexp((k % 2 != 0 ? 1 : -1) * (1 + k % 13 / 16.0), -1000));
    }
    const std::vector<double>* const value_sets[] = {&finite, &negatives, &positives, &wide, &tiny};
    const std::vector<double> specials = awkward_values(4096, 9);
    const std::vector<double> one = {-0.0};
    // A run of 1 to 5 beside a long one: the merges read three ahead.
    std::vector<std::vector<double>> short_runs;
    for (std::size_t k = 1; k <= 5; ++k) {
        std::vector<double> v(positives.begin(), positives.begin() + 300);
        for (std::size_t j = 0; j < k; ++j) v.push_back(-std::fabs(finite[j * 7]));
        short_runs.push_back(v);
        std::transform(v.begin(), v.end(), v.begin(), std::negate<>());
        short_runs.push_back(v);
    }
    for (const units& u : unit_sets) {
        const std::string x87 = u.x87;
        const std::string xmm = u.xmm;
        const configuration x87_config =
            config_of("given/" + (x87.empty() ? "x87-64" : x87) + "/recursive");
        const configuration xmm_config =
            config_of("given/" + (xmm.empty() ? "xmm" : xmm) + "/recursive");
        for (const orders summed : {orders::rising, orders::falling, orders::all}) {
            std::vector<const std::vector<double>*> sets = {
                value_sets[0], value_sets[1], value_sets[2], value_sets[3],
                value_sets[4], &specials,     &one};
            std::transform(short_runs.begin(), short_runs.end(), std::back_inserter(sets),
                           [](const std::vector<double>& v) { return &v; });
            for (const auto* set : sets) {
                std::vector<double> ascending = *set;
                arrange_in_place(order_kind::ascending, 0, ascending);
                sorted_running_sums sums(x87.empty() ? nullptr : &x87_config,
                                         xmm.empty() ? nullptr : &xmm_config, summed);
                in_sorted_orders(
                    ascending, {}, [](const std::array<std::span<const double>, 4>&) {}, &sums);
                for (std::size_t o = 0; o < 4; ++o) {
                    const bool in = sums.sums(o);
                    std::string where = x87;
                    where += " " + xmm + " order " + std::to_string(o) + " of " +
                             std::to_string(set->size());
                    if (!x87.empty()) {
                        EXPECT_EQ(std::bit_cast<std::uint64_t>(sums.x87_results()[o]),
                                  in ? expected(x87, o, *set) : 0)
                            << where;
                    }
                    if (!xmm.empty()) {
                        EXPECT_EQ(std::bit_cast<std::uint64_t>(sums.xmm_results()[o]),
                                  in ? expected(xmm, o, *set) : 0)
                            << where;
                    }
                }
            }
        }
    }
}

// The pieces that the merge writes for other sums are the magnitude orders
// still, with the sums made in the same loop.
TEST(SortedRunningSums, MergedPiecesAreTheMagnitudeOrders) {
    std::vector<double> ascending = awkward_values(9000, 13);
    arrange_in_place(order_kind::ascending, 0, ascending);
    const configuration x87 = config_of("given/x87-64/recursive");
    const configuration xmm = config_of("given/xmm/recursive");
    for (const orders summed : {orders::rising, orders::falling, orders::all}) {
        sorted_running_sums sums(&x87, &xmm, summed);
        std::vector<double> smallest;
        std::vector<double> largest;
        in_sorted_orders(
            ascending, {false, false, true, true},
            [&](const std::array<std::span<const double>, 4>& pieces) {
                smallest.insert(smallest.end(), pieces[2].begin(), pieces[2].end());
                largest.insert(largest.end(), pieces[3].begin(), pieces[3].end());
            },
            &sums);
        std::vector<double> by_magnitude = ascending;
        arrange_in_place(order_kind::abs_ascending, 0, by_magnitude);
        std::vector<double> reversed(by_magnitude.rbegin(), by_magnitude.rend());
        EXPECT_EQ(probe::test_values::bits_of(smallest), probe::test_values::bits_of(by_magnitude));
        EXPECT_EQ(probe::test_values::bits_of(largest), probe::test_values::bits_of(reversed));
    }
}

}  // namespace
