// The tools' table: every row names a configuration, the rows that take a
// number take any, and a search lists the rows of tools first.
#include "core/tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "core/match.h"

namespace {

using namespace probe;

configuration config(const std::string& name) {
    const parsed_configuration parsed = parse_configuration(name);
    EXPECT_TRUE(parsed.config) << name << ": " << parsed.error;
    return parsed.config.value_or(configuration{});
}

TEST(Tools, EveryRowIsAConfigurationThatNamesItsTool) {
    for (const tool_facts& tool : tool_table) {
        std::string row(tool.row);
        // A number where the tool sets it: 4 threads, the first aligned value 2.
        if (row.ends_with(":T") || row.ends_with(":H"))
            row.back() = row.ends_with(":T") ? '4' : '2';
        const auto named = tools_of(config(row));
        EXPECT_NE(std::find(named.begin(), named.end(), tool.tool), named.end()) << row;
    }
    // eigen-avx is Eigen's own vector; only a number makes it a Map's.
    const auto own = tools_of(config("given/xmm/eigen-avx"));
    EXPECT_EQ(own, std::vector<std::string_view>{"Eigen's sum(), -mavx"});
    EXPECT_TRUE(tools_of(config("reversed/xmm/pairwise")).empty());
    EXPECT_EQ(tool_rank(config("reversed/xmm/pairwise")), std::size(tool_table));
}

TEST(Tools, SearchListsTheMostUsedToolsFirst) {
    const std::vector<double> values = {1e20, 17, -10, 130, -1e20};
    const auto found =
        match_values(std::vector<match_target>{{0, std::nullopt, std::nullopt}}, values);
    ASSERT_GE(found[0].configs.size(), 3U);
    EXPECT_EQ(name_of(found[0].configs[0]), "given/xmm/pairwise");  // NumPy's sum
    std::vector<std::size_t> ranks;
    std::transform(found[0].configs.begin(), found[0].configs.end(), std::back_inserter(ranks),
                   tool_rank);
    EXPECT_TRUE(std::is_sorted(ranks.begin(), ranks.end()));
}

}  // namespace
