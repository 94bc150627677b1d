// Every order of the values on each unit, against brute force.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/evaluate.h"
#include "core/orders.h"
#include "core/permutations.h"
#include "emulated_cpu.h"

namespace {

using namespace probe;

const std::vector<double> sumorder_values = {1e20, 17, -10, 130, -1e20};

std::uint64_t bits_of(double x) { return std::bit_cast<std::uint64_t>(x); }

// Each distinct result, how many orders give it and the first of them in
// lexicographic order (positions from 1), by brute force: every
// permutation, in that order, summed from scratch by the unit's kernel.
using tally = std::map<std::uint64_t, std::pair<std::size_t, std::vector<std::size_t>>>;

tally brute_force(unit_kind unit, const std::vector<double>& values) {
    tally found;
    std::vector<std::size_t> order(values.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i + 1;
    const configuration c{order_kind::given, 0, unit, method_kind::recursive, 0};
    std::vector<double> run(values.size());
    do {
        for (std::size_t i = 0; i < order.size(); ++i) run[i] = values[order[i] - 1];
        auto& result = found[bits_of(sum_in_unit(c, run))];
        if (result.first++ == 0) result.second = order;
    } while (std::next_permutation(order.begin(), order.end()));
    return found;
}

// Sets whose orders give many results, and some whose sums merge: equal
// values, exact sums, and sumorder's own.
std::vector<std::vector<double>> permuted_sets() {
    std::mt19937_64 random(5);
    std::uniform_real_distribution<double> unit_interval(-1, 1);
    std::uniform_int_distribution<int> exponent(-60, 60);
    std::vector<std::vector<double>> sets;
    for (std::size_t n = 1; n <= 8; ++n) {
        std::vector<double> values(n);
        std::generate(values.begin(), values.end(),
                      [&] { return std::ldexp(unit_interval(random), exponent(random)); });
        sets.push_back(values);
    }
    sets.push_back({1e20, 17, -10, 130, -1e20, 3});
    sets.push_back({0.1, 0.1, 0.1, 0.2, 0.2, 0.3, -0.6, 1e-17});
    sets.push_back({1, 2, 3, 4, 5, 6, 7, 8});
    sets.push_back({-0.0, 0.0, -0.0, 1e308, 1e308, -1e308, 5e-324});
    return sets;
}

// The search that merges equal states gives what visiting every order
// gives: the results, their counts and their first orders.
TEST(EveryOrder, MatchesBruteForce) {
    for (const std::vector<double>& values : permuted_sets()) {
        for (const unit_kind unit : every_unit) {
            if (unit == unit_kind::x87_24 && emulated_cpu::is_tcg())
                continue;  // see Vectors.X87At24Bits
            tally found;
            for (const order_result& r : every_order(unit, values).results)
                found[bits_of(r.value)] = {r.orders, r.example};
            EXPECT_EQ(found, brute_force(unit, values))
                << values.size() << " values on " << facts_of(unit).name;
        }
    }
}

TEST(EveryOrder, SumorderValues) {
    const auto values_of = [](unit_kind unit) {
        const std::vector<order_result> results = every_order(unit, sumorder_values).results;
        std::vector<double> out(results.size());
        std::transform(results.begin(), results.end(), out.begin(),
                       [](const order_result& r) { return r.value; });
        return out;
    };
    const std::vector<double> x87 = values_of(unit_kind::x87_64);
    const std::vector<double> xmm = values_of(unit_kind::xmm);
    for (const double v : {136.0, 139.0, 134.0}) {
        EXPECT_NE(std::find(x87.begin(), x87.end(), v), x87.end()) << v;
        EXPECT_EQ(std::find(xmm.begin(), xmm.end(), v), xmm.end()) << v;
    }
    EXPECT_EQ(every_order(unit_kind::xmm, sumorder_values).orders, 120u);
}

TEST(EveryOrder, RefusesMoreThanItsLimits) {
    const std::vector<double> values(max_permuted_values + 1, 1.0);
    EXPECT_THROW(every_order(unit_kind::xmm, values), std::length_error);
    // Sums that rarely meet: 8 states after one addition, C(8, 2) = 28 more
    // after two, as a + b = b + a; a budget of 50 runs out during the third,
    // whose C(8, 3) = 56 subsets have up to three sums each.
    const std::vector<double> spread = {1e-3, 1e-2, 1e-1, 1, 1e1, 1e2, 1e3, 1e4};
    try {
        every_order(unit_kind::xmm, spread, 50);
        FAIL() << "no refusal";
    } catch (const too_many_states& e) {
        EXPECT_EQ(e.step, 3u);
        EXPECT_EQ(e.states, 51u);
    }
    EXPECT_NO_THROW(every_order(unit_kind::xmm, spread));
}

}  // namespace
