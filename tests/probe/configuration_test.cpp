// Configuration names, the orders they select and the command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "configuration.h"
#include "options.h"
#include "orders.h"

namespace {

using namespace probe;

TEST(ConfigurationNames, ReadBackAsWritten) {
    for (const std::string name :
         {"given/xmm/recursive", "abs-ascending/x87-64/recursive", "given/xmm/pairwise",
          "shuffled:18446744073709551615/float/lanes:16", "descending/x87-64-spill/recursive",
          "reversed/float/neumaier", "abs-descending/xmm/kahan", "ascending/x87-24/recursive"}) {
        const parsed_configuration parsed = parse_configuration(name);
        ASSERT_TRUE(parsed.config) << name << ": " << parsed.error;
        EXPECT_EQ(name_of(*parsed.config), name);
    }
}

TEST(ConfigurationNames, RefusedWithTheReason) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"given/xmm", "is not ORDER/UNIT/METHOD"},
        {"given/xmm/recursive/x", "is not ORDER/UNIT/METHOD"},
        {"sorted/xmm/recursive", "unknown order 'sorted'"},
        {"shuffled:/xmm/recursive", "is not a whole number"},
        {"shuffled:-1/xmm/recursive", "is not a whole number"},
        {"given/sse/recursive", "unknown unit 'sse'"},
        {"given/xmm/lanes:3", "has no 2, 4, 8 or 16 lanes"},
        {"given/xmm/fast", "unknown method 'fast'"},
        {"given/x87-64/pairwise", "the x87 units take only the recursive method"},
        {"given/x87-64-spill/lanes:2", "the x87 units take only the recursive method"},
    };
    for (const auto& [name, reason] : cases) {
        const parsed_configuration parsed = parse_configuration(name);
        EXPECT_FALSE(parsed.config) << name;
        EXPECT_NE(parsed.error.find(reason), std::string::npos) << name << ": " << parsed.error;
    }
}

TEST(ConfigurationNames, DefaultRows) {
    const std::vector<configuration> rows = default_configurations();
    std::vector<std::string> names(rows.size());
    std::transform(rows.begin(), rows.end(), names.begin(), name_of);
    ASSERT_EQ(names.size(), 21u);
    EXPECT_EQ(names.front(), "given/xmm/recursive");
    EXPECT_EQ(names[6], "given/x87-64/recursive");
    EXPECT_EQ(names[17], "abs-descending/x87-53/recursive");
    EXPECT_EQ(names.back(), "given/xmm/neumaier");
}

std::vector<double> arranged(order_kind order, std::vector<double> values, std::uint64_t seed = 0) {
    std::vector<double> out(values.size());
    arrange(order, seed, values, out);
    return out;
}

TEST(Orders, SortByValueAndMagnitude) {
    const std::vector<double> v = {3, -3, 0.0, -0.0, -1, 2};
    EXPECT_EQ(arranged(order_kind::given, v), v);
    EXPECT_EQ(arranged(order_kind::reversed, v), (std::vector<double>{2, -1, -0.0, 0.0, -3, 3}));
    const auto ascending = arranged(order_kind::ascending, v);
    EXPECT_EQ(ascending, (std::vector<double>{-3, -1, -0.0, 0.0, 2, 3}));
    EXPECT_TRUE(std::signbit(ascending[2]) && !std::signbit(ascending[3]));
    EXPECT_EQ(arranged(order_kind::descending, v), (std::vector<double>{3, 2, 0.0, -0.0, -1, -3}));
    // Equal magnitudes: the negative first, so that the reversal differs.
    const auto by_magnitude = arranged(order_kind::abs_ascending, v);
    EXPECT_EQ(by_magnitude, (std::vector<double>{-0.0, 0.0, -1, 2, -3, 3}));
    EXPECT_TRUE(std::signbit(by_magnitude[0]));
    EXPECT_EQ(arranged(order_kind::abs_descending, v),
              (std::vector<double>{3, -3, 2, -1, 0.0, -0.0}));
}

TEST(Orders, NaNsSortToTheEnds) {
    const double nan = std::nan("");
    const double infinity = std::numeric_limits<double>::infinity();
    const auto ascending = arranged(order_kind::ascending, {1.0, nan, -nan, -infinity});
    EXPECT_TRUE(std::isnan(ascending[0]) && std::signbit(ascending[0]));
    EXPECT_EQ(ascending[1], -infinity);
    EXPECT_EQ(ascending[2], 1.0);
    EXPECT_TRUE(std::isnan(ascending[3]) && !std::signbit(ascending[3]));
}

TEST(Orders, ShuffleIsAReproduciblePermutation) {
    std::vector<double> v(10);
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<double>(i);
    const auto once = arranged(order_kind::shuffled, v, 7);
    // The same on every platform and every run: a report must reproduce.
    EXPECT_EQ(once, (std::vector<double>{8, 1, 5, 9, 0, 4, 3, 2, 6, 7}));
    EXPECT_NE(arranged(order_kind::shuffled, v, 8), once);
    auto sorted = once;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, v);
}

struct options_case {
    std::vector<std::string_view> args;
    std::string_view error;  // empty when accepted
};

TEST(CommandLine, AcceptsAndRefuses) {
    const options_case cases[] = {
        {{"1e20", "17", "-10", "130", "-1e20"}, ""},
        {{"-inf", "-.5", "--", "-x"}, ""},
        {{"--config", "given/xmm/recursive,given/xmm/pairwise", "1"}, ""},
        {{"--config=given/float/kahan", "--json", "-f", "-"}, ""},
        {{"--binary", "--file=data.bin"}, ""},
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
        {{"-x"}, "unknown option '-x'"},
        {{"-f"}, "needs a file name"},
        {{"--config"}, "needs a list"},
        {{"--config", "given/xmm/nope"}, "unknown method 'nope'"},
        {{"--json=yes"}, "takes no value"},
        {{"-f", "data.txt", "1"}, "not both"},
        {{"--binary", "1"}, "not arguments"},
        {{"--config", "given/xmm/recursive, given/xmm/pairwise", "1"}, ""},
        {{"--config", "", "1"}, "'--config' names no configuration"},
        {{"--config", ",", "1"}, "'--config' names no configuration"},
        {{"--config", "given/xmm/recursive,,given/xmm/kahan", "1"}, "an empty name"},
        {{"-f", "a.txt", "--file", "b.txt"}, "'--file' given twice"},
        {{"--match", "1e400", "1"}, "'1e400' is beyond the binary64 range"},
        {{"--match", "x", "1"}, "'x' is not a number"},
    };
    for (const options_case& c : cases) {
        const parsed_options parsed = parse_options(c.args);
        if (c.error.empty()) {
            EXPECT_TRUE(parsed.opts) << c.args.front() << ": " << parsed.error;
        } else {
            EXPECT_FALSE(parsed.opts) << c.args.front();
            EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
        }
    }
}

TEST(CommandLine, NegativeNumbersAreValues) {
    const std::vector<std::string_view> args = {"--json", "-10", "-1e20", "-Inf", "--", "--json"};
    const parsed_options parsed = parse_options(args);
    ASSERT_TRUE(parsed.opts);
    EXPECT_TRUE(parsed.opts->json);
    EXPECT_EQ(parsed.opts->values,
              (std::vector<std::string_view>{"-10", "-1e20", "-Inf", "--json"}));
}

}  // namespace
