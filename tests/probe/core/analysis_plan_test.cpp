// The plan of an analysis: every row summed once, in the pass that shares
// the most work, or copied where a theorem says its bits are another's.
#include "core/analysis_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "core/configuration.h"
#include "probe/configurations.h"

namespace {

using namespace probe;

using pairs = std::vector<std::array<std::size_t, 2>>;
using rows = std::vector<std::size_t>;

using probe::test_values::named;

// Each row is in exactly one place of the plan.
void expect_each_row_once(const analysis_plan& plan, std::size_t count) {
    std::vector<int> seen(count);
    for (const auto& [j, k] : plan.copies) ++seen[j];
    for (const arranged_pass& pass : plan.arranged) {
        for (const auto& both : pass.both_ways) ++seen[both[0]], ++seen[both[1]];
        for (const auto& both : pass.kahan_neumaier) ++seen[both[0]], ++seen[both[1]];
        for (const std::size_t j : pass.alone) ++seen[j];
    }
    if (plan.sorted) {
        for (const auto& four : plan.sorted->fours)
            for (const std::size_t j : four) ++seen[j];
        for (const auto& alone : plan.sorted->alone)
            for (const std::size_t j : alone) ++seen[j];
    }
    for (std::size_t j = 0; j < count; ++j) EXPECT_EQ(seen[j], 1) << "row " << j;
}

TEST(AnalysisPlan, DefaultRows) {
    const std::vector<configuration> configs = default_configurations();
    // Rows 0-5 xmm, 6-11 x87-64, 12-17 x87-53 in the six fixed orders, then
    // given/xmm pairwise, kahan, neumaier.
    const analysis_plan plan = plan_analysis(configs, 1.0);
    expect_each_row_once(plan, configs.size());
    const std::vector<std::pair<std::size_t, std::size_t>> copies = {{12, 0}, {13, 1}, {14, 2},
                                                                     {15, 3}, {16, 4}, {17, 5}};
    EXPECT_EQ(plan.copies, copies);
    ASSERT_EQ(plan.arranged.size(), 1u);  // the given order alone: no reversal, no copy
    EXPECT_EQ(plan.arranged[0].order, order_kind::given);
    EXPECT_EQ(plan.arranged[0].both_ways, (pairs{{0, 1}, {6, 7}}));
    EXPECT_EQ(plan.arranged[0].kahan_neumaier, (pairs{{19, 20}}));
    EXPECT_EQ(plan.arranged[0].alone, (rows{18}));
    ASSERT_TRUE(plan.sorted);
    EXPECT_EQ(plan.sorted->fours,
              (std::vector<std::array<std::size_t, 4>>{{2, 3, 4, 5}, {8, 9, 10, 11}}));
    EXPECT_EQ(plan.sorted->made, (std::array<bool, 4>{true, true, true, true}));

    // Where a partial sum could leave binary64's range, x87-53 is summed.
    const analysis_plan wide = plan_analysis(configs, 0x1p1022);
    expect_each_row_once(wide, configs.size());
    EXPECT_TRUE(wide.copies.empty());
    EXPECT_EQ(wide.arranged[0].both_ways, (pairs{{0, 1}, {6, 7}, {12, 13}}));
    EXPECT_EQ(wide.sorted->fours.size(), 3u);
}

TEST(AnalysisPlan, ArrangementsInTheOrderTheyAreMade) {
    const std::vector<configuration> configs =
        named({"shuffled:7/xmm/kahan", "reversed/xmm/recursive", "shuffled:9/float/recursive",
               "shuffled:7/xmm/neumaier", "descending/float/pairwise", "shuffled:7/xmm/recursive",
               "given/xmm/kahan", "given/xmm/kahan", "given/xmm/neumaier"});
    const analysis_plan plan = plan_analysis(configs, 1.0);
    expect_each_row_once(plan, configs.size());
    EXPECT_TRUE(plan.copies.empty());
    // Given first, as the values are; each shuffled seed from a copy; the
    // reversal in place last, before the sort.
    ASSERT_EQ(plan.arranged.size(), 4u);
    EXPECT_EQ(plan.arranged[0].order, order_kind::given);
    EXPECT_EQ(plan.arranged[0].kahan_neumaier, (pairs{{6, 8}}));
    EXPECT_EQ(plan.arranged[0].alone, (rows{7}));  // a second kahan has no neumaier left
    EXPECT_EQ(plan.arranged[1].order, order_kind::shuffled);
    EXPECT_EQ(plan.arranged[1].seed, 7u);
    EXPECT_EQ(plan.arranged[1].kahan_neumaier, (pairs{{0, 3}}));
    EXPECT_EQ(plan.arranged[1].alone, (rows{5}));
    EXPECT_EQ(plan.arranged[2].seed, 9u);
    EXPECT_EQ(plan.arranged[2].alone, (rows{2}));
    EXPECT_EQ(plan.arranged[3].order, order_kind::reversed);
    EXPECT_EQ(plan.arranged[3].alone, (rows{1}));
    ASSERT_TRUE(plan.sorted);
    EXPECT_TRUE(plan.sorted->fours.empty());
    EXPECT_EQ(plan.sorted->made, (std::array<bool, 4>{false, true, false, false}));
    EXPECT_EQ(plan.sorted->alone[1], (rows{4}));
}

TEST(AnalysisPlan, NoSortWithoutSortedRows) {
    const analysis_plan plan = plan_analysis(named({"given/x87-64/recursive"}), 1.0);
    expect_each_row_once(plan, 1);
    EXPECT_FALSE(plan.sorted);
    EXPECT_EQ(plan.arranged.size(), 1u);
}

}  // namespace
