// The analysis: each row is its configuration's own sum, however the plan
// arranges and shares the work, and x87-53 is copied only where it may be.
#include "core/analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string_view>
#include <vector>

#include "core/configuration.h"
#include "core/evaluate.h"
#include "core/exact_sum.h"
#include "core/orders.h"
#include "core/same_results.h"
#include "core/shared_work.h"
#include "probe/core/awkward_values.h"

namespace {

using namespace probe;
using probe::test_values::awkward_values;

// Each row is its configuration's sum of the values in its order, however
// the analysis arranges them to get there.
void expect_rows_are_their_orders_sums(const std::vector<double>& values,
                                       const std::vector<configuration>& configs) {
    const analysis a = analyse(values, configs);
    ASSERT_EQ(a.rows.size(), configs.size());
    for (std::size_t j = 0; j < configs.size(); ++j) {
        const auto positions = positions_in_order(configs[j].order, configs[j].seed, values);
        std::vector<double> in_order(positions.size());
        std::transform(positions.begin(), positions.end(), in_order.begin(),
                       [&](std::uint32_t p) { return values[p]; });
        EXPECT_EQ(std::bit_cast<std::uint64_t>(a.rows[j].result),
                  std::bit_cast<std::uint64_t>(sum_in_unit(configs[j], in_order)))
            << name_of(configs[j]);
    }
}

TEST(Analysis, RowsAreTheirOrdersSums) {
    std::vector<double> values = awkward_values(9000, 11);
    expect_rows_are_their_orders_sums(values, every_fixed_configuration());
    // Again without NaNs and infinities, which make every sum alike.
    std::erase_if(values, [](double x) { return !std::isfinite(x); });
    expect_rows_are_their_orders_sums(values, every_fixed_configuration());
}

// On two threads each row is still one thread's sum in its order: every
// field of every row is the one thread's, on values enough to be shared,
// with and without negatives (a magnitude merge of one run), and on rows
// of every kind of pass.
TEST(Analysis, TwoThreadsGiveEveryBitOfOne) {
    std::vector<configuration> configs = default_configurations();
    const std::string_view more[] = {
        "ascending/xmm/pairwise",        "descending/float/recursive",
        "abs-ascending/xmm/kahan",       "abs-descending/xmm/neumaier",
        "abs-descending/float/pairwise", "reversed/xmm/pairwise",
        "shuffled:3/xmm/recursive",      "given/xmm/openmp:4",
        "ascending/x87-64/recursive",    "descending/xmm/java-parallel:3",
        "abs-descending/float/openmp:3", "abs-ascending/xmm/openblas-dot:2"};
    std::transform(std::begin(more), std::end(more), std::back_inserter(configs),
                   [](std::string_view name) { return *parse_configuration(name).config; });
    std::vector<double> mixed = awkward_values(shared_from_values + 4099, 23);
    std::erase_if(mixed, [](double x) { return !std::isfinite(x); });
    mixed.resize(std::max(mixed.size(), shared_from_values), 0.5);
    std::vector<double> positive = mixed;
    for (double& x : positive) x = std::fabs(x);
    // A NaN in each half: the first one's bits are the sum's.
    std::vector<double> nans = mixed;
    nans[nans.size() / 2 + 1] = std::bit_cast<double>(std::uint64_t{0x7FF8'0000'0000'0002});
    nans[3] = -std::bit_cast<double>(std::uint64_t{0x7FF8'0000'0000'0001});
    for (const auto* values : {&mixed, &positive, &nans}) {
        ASSERT_EQ(threads_for(2, values->size()), 2U);
        const analysis one = analyse(*values, configs, 1);
        const analysis two = analyse(*values, configs, 2);
        for (const analysis* a : {&one, &two}) {
            EXPECT_EQ(std::bit_cast<std::uint64_t>(a->exact),
                      std::bit_cast<std::uint64_t>(exact_sum(*values)));
            EXPECT_EQ(std::bit_cast<std::uint64_t>(a->magnitudes),
                      std::bit_cast<std::uint64_t>(exact_sum_of_magnitudes(*values)));
            EXPECT_EQ(a->smallest, smallest_magnitude(*values));
        }
        for (std::size_t j = 0; j < configs.size(); ++j) {
            EXPECT_EQ(std::bit_cast<std::uint64_t>(two.rows[j].result),
                      std::bit_cast<std::uint64_t>(one.rows[j].result))
                << name_of(configs[j]);
            EXPECT_EQ(std::bit_cast<std::uint64_t>(two.rows[j].bound),
                      std::bit_cast<std::uint64_t>(one.rows[j].bound))
                << name_of(configs[j]);
        }
    }
    // Fewer values take one thread.
    EXPECT_EQ(threads_for(2, shared_from_values - 1), 1U);
    EXPECT_EQ(threads_for(15, shared_from_values), 2U);
}

// x87-53's rows are copied from xmm's where no partial sum can leave
// binary64's range, and summed on x87 where one may: there the two differ.
TEST(Analysis, X87At53BitsIsXmmOnlyBelowOverflow) {
    constexpr double largest = std::numeric_limits<double>::max();
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct values_case {
        const char* name;
        std::vector<double> values;
        bool copied;
    };
    const values_case cases[] = {
        {"wide exponents and subnormals",
         {1e300, -3e299, 0x1p-1074, -0x1.8p-1070, 0x1p-1022, 3.0, -1e-310, 7e15, -0x1p-1060},
         true},
        {"sums cancelling below the smallest normal",
         {0x1.0000000000001p-1022, -0x1p-1022, 0x1p-1074, -0x1.8p-1073},
         true},
        {"a partial sum past the largest finite", {largest, largest, -largest, -0x1p971}, false},
        {"magnitudes summing to 2^1022 exactly", {0x1p1021, 0x1p1021, -0x1p1021}, false},
        {"an infinity", {inf, 1.0, 0x1p-60}, false},
        {"a NaN", {1.0, std::nan(""), 0x1p-60}, false},
    };
    const configuration x87_53{order_kind::given, 0, unit_kind::x87_53};
    for (const values_case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(same_result_as(x87_53, exact_sum_of_magnitudes(c.values)).has_value(), c.copied);
        expect_rows_are_their_orders_sums(c.values, default_configurations());
    }
    // The corner the copy must not reach: xmm overflows where x87-53 does not.
    const std::vector<double> past = cases[2].values;
    EXPECT_EQ(sum_in_unit(configuration{order_kind::given, 0, unit_kind::xmm}, past), inf);
    EXPECT_EQ(sum_in_unit(x87_53, past), largest - 0x1p971);
}

// Flush-to-zero rows are copied from their units' without it where no value
// is below the floor that keeps every sum a multiple of the smallest
// normal: there every method's sums agree; one value below, and they may not.
TEST(Analysis, FlushToZeroIsItsUnitAboveTheFloor) {
    struct values_case {
        const char* name;
        std::vector<double> values;
        bool binary64_copied;
        bool binary32_copied;
    };
    // Sums that cancel down to the smallest normal, of values at a floor.
    const values_case cases[] = {
        {"at the binary64 floor",
         {0x1.0000000000001p-970, -0x1p-970, 0x1.000002p-103, -0x1p-103, 1e-290, 0x1p-970,
          -0x1.0000000000001p-970, 3.5, -0x1.fffffffffffffp-969, 0.0, -0.0},
         true,
         false},
        {"at the binary32 floor",
         {0x1.000002p-103, -0x1p-103, 0x1p-103, 3.0, -0x1.000002p-103},
         true,
         true},
        {"just below the binary64 floor", {0x1.fffffffffffffp-971, -0x1p-970, 1.0}, false, false},
        // Below it a sum can be subnormal, which flush-to-zero makes 0.
        {"a subnormal sum", {0x1.0000000000001p-1000, -0x1p-1000}, false, false},
        {"just below the binary32 floor", {0x1.fffffep-104, -0x1p-103, 1.0}, true, false},
        {"a subnormal", {0x1p-1074, 1.0, -1.0}, false, false},
        {"wide, with a NaN and an infinity",
         {1e300, -3e-20, std::nan(""), HUGE_VAL, 7.0},
         true,
         true},
    };
    for (const values_case& c : cases) {
        SCOPED_TRACE(c.name);
        const double smallest = smallest_magnitude(c.values);
        for (const auto& [unit, copied] : {std::pair{unit_kind::xmm_ftz, c.binary64_copied},
                                           std::pair{unit_kind::binary32_ftz, c.binary32_copied}}) {
            const configuration ftz{order_kind::given, 0, unit, method_kind::pairwise};
            EXPECT_EQ(same_result_as(ftz, 1.0, smallest).has_value(), copied);
        }
        expect_rows_are_their_orders_sums(c.values, every_fixed_configuration());
    }
    EXPECT_FALSE(same_result_as({order_kind::given, 0, unit_kind::xmm_ftz}, 1.0).has_value());
    // Below the floor the two units part: a result under the smallest normal.
    const std::vector<double> below = {0x1.8p-1021, -0x1p-1021};
    EXPECT_EQ(sum_in_unit({order_kind::given, 0, unit_kind::xmm}, below), 0x1p-1022);
    EXPECT_EQ(sum_in_unit({order_kind::given, 0, unit_kind::xmm_ftz}, below), 0x1p-1022);
    const std::vector<double> under = {0x1.8p-1022, -0x1p-1022};
    EXPECT_EQ(sum_in_unit({order_kind::given, 0, unit_kind::xmm}, under), 0x1p-1023);
    EXPECT_EQ(sum_in_unit({order_kind::given, 0, unit_kind::xmm_ftz}, under), 0.0);
}

}  // namespace
