// Which configurations give a value, exactly or as printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/configuration.h"
#include "core/evaluate.h"
#include "core/match.h"
#include "core/orders.h"
#include "core/printed.h"
#include "emulated_cpu.h"
#include "input/number.h"

namespace {

using namespace probe;

// Added left to right in binary64, 1e20 swallows 17, -10 and 130, since its neighbours are 16384
// apart, and -1e20 then leaves 0; the real sum is 137.
const std::vector<double> sumorder_values = {1e20, 17, -10, 130, -1e20};

// The parsed configuration is dereferenced unchecked, so the name must be one that
// parse_configuration accepts.
configuration config(const std::string& name) { return *parse_configuration(name).config; }

// A round trip: each fixed configuration sums the values in its own order, and the search, given
// only that result, must list the configuration. Only membership is asked for, because several
// configurations can give the same result.
TEST(Match, EveryResultIsFoundUnderItsName) {
    const std::vector<double> values = {1e20, 17, -10, 130, -1e20, 0.1, 3e-5, -2.5};
    std::vector<configuration> configs;
    std::vector<match_target> targets;
    for (const configuration& c : every_fixed_configuration()) {
        // A configuration skipped here gets neither a target nor an expected name, so the two
        // vectors stay in step.
        if (c.unit == unit_kind::x87_24 && emulated_cpu::is_tcg()) continue;
        std::vector<double> arranged(values.size());
        // The positions index into values, so arranged[i] is the i-th value to be added;
        // sum_in_unit then gets the values already in c's order.
        const auto positions = positions_in_order(c.order, c.seed, values);
        for (std::size_t i = 0; i < positions.size(); ++i) arranged[i] = values[positions[i]];
        configs.push_back(c);
        targets.push_back({sum_in_unit(c, arranged), std::nullopt, std::nullopt});
    }
    // One search for every result at once.
    const std::vector<match_result> found = match_values(targets, values);
    // The loop below indexes found by configs' positions, so a shorter answer has to stop the test
    // here.
    ASSERT_EQ(found.size(), configs.size());
    for (std::size_t k = 0; k < configs.size(); ++k) {
        EXPECT_NE(std::find(found[k].configs.begin(), found[k].configs.end(), configs[k]),
                  found[k].configs.end())
            << name_of(configs[k]);
    }
}

TEST(Match, SumorderValuesAndAMiss) {
    // 136 is what a 64-bit significand leaves: near 1e20 its steps are 8, so +17 gives 16 over
    // 1e20, -10 gives 6, rounded to 8, +130 gives 138, rounded to 136, and -1e20 cancels the rest.
    const auto found = match_values(std::vector<match_target>{{136, std::nullopt, std::nullopt},
                                                              {0, std::nullopt, std::nullopt},
                                                              {1000, std::nullopt, std::nullopt}},
                                    sumorder_values);
    // Looks only among the exact matches, not among the printed ones or the arrivals.
    const auto has = [](const match_result& m, const std::string& name) {
        return std::find(m.configs.begin(), m.configs.end(), config(name)) != m.configs.end();
    };
    EXPECT_TRUE(has(found[0], "given/x87-64/recursive"));
    EXPECT_TRUE(has(found[1], "given/xmm/recursive"));
    EXPECT_FALSE(found[2].matched());
    // A target that nothing matches comes back with the three nearest results instead, closest
    // first. 147 is 17 + 130, the sum with only the -10 lost, and is 853 away from 1000 where the
    // real sum is 863 away.
    ASSERT_EQ(found[2].nearest.size(), 3u);
    EXPECT_EQ(found[2].nearest[0].second, 147);  // the largest result is the nearest
}

// A NaN is matched by every configuration that makes one, whatever its
// payload; a value beyond binary64 by those that overflowed to its
// infinity; a sum split among threads by the orders of arrival that give it.
TEST(Match, NanBeyondAndArrivals) {
    const double inf = std::numeric_limits<double>::infinity();
    // Whatever the order or grouping, the two infinities end up in one sum and make a NaN, so the
    // number of matches must be that of all fixed configurations.
    const std::vector<double> values = {1, inf, -inf, 2};
    const auto nan =
        match_values(std::vector<match_target>{{std::nan(""), std::nullopt, std::nullopt}}, values);
    EXPECT_EQ(nan[0].configs.size(), every_fixed_configuration().size());
    // The NaNs run parallel to the configurations, one for each match. They are tested with isnan
    // because a NaN compares equal to nothing, itself included.
    ASSERT_EQ(nan[0].nans.size(), nan[0].configs.size());
    EXPECT_TRUE(std::all_of(nan[0].nans.begin(), nan[0].nans.end(),
                            [](double x) { return std::isnan(x); }));

    // 1e308 + 1e308 is past binary64's largest value, about 1.8e308, so a left-to-right binary64
    // sum becomes infinite and stays so when -1e308 is added. The target carries that infinity as
    // its value and the text 2e308 beside it.
    const std::vector<double> overflowing = {1e308, 1e308, -1e308};
    const auto beyond = match_values(
        std::vector<match_target>{{inf, std::nullopt, std::string("2e308")}}, overflowing);
    EXPECT_EQ(beyond[0].beyond, "2e308");
    EXPECT_NE(std::find(beyond[0].configs.begin(), beyond[0].configs.end(),
                        config("given/xmm/recursive")),
              beyond[0].configs.end());
    // The x87 register holds 2e308 and gives 1e308; reversed, xmm gives 1e308 too.
    EXPECT_EQ(std::find(beyond[0].configs.begin(), beyond[0].configs.end(),
                        config("given/x87-64/recursive")),
              beyond[0].configs.end());

    // The four partial sums are 1e20, -10, 130 and -1e20. 120 needs both small ones to arrive
    // after the large ones have cancelled: 2 orders of the large times 2 of the small, so 4 of the
    // 4! = 24.
    const auto arrived =
        match_values(std::vector<match_target>{{120, std::nullopt, std::nullopt}}, sumorder_values);
    const auto four = std::find_if(
        arrived[0].arrivals.begin(), arrived[0].arrivals.end(),
        [](const arrival_match& a) { return a.config == config("given/xmm/openmp:4"); });
    // The iterator is dereferenced next, so a missing match must end the test.
    ASSERT_NE(four, arrived[0].arrivals.end());
    EXPECT_EQ(four->orders, 4U);
    EXPECT_EQ(four->total, 24U);
}

// A result as programs print it (%f, %.2f, %g, %.6e) names the loop that
// made it, though the text reads as another binary64; repr's shortest
// digits name it exactly.
TEST(Match, AsPrinted) {
    // The values run from 0.10 to 0.16 in steps of 0.01, which binary64 cannot hold exactly, so
    // the long loop gathers rounding errors that tell its result from the short decimal it prints
    // as.
    std::vector<double> values(3000);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = 0.1 + static_cast<double>(i % 7) * 0.01;
    const configuration loop = config("given/xmm/recursive");
    const double result = sum_in_unit(loop, values);
    const struct {
        const char* format;
        bool exact;
    } formats[] = {{"%f", false}, {"%.2f", false}, {"%g", false}, {"%.6e", false}, {"%.17g", true}};
    for (const auto& f : formats) {
        char text[64];
        std::snprintf(text, sizeof text, f.format, result);
        // The text is used twice: its value is the target for an exact match, and its printed form
        // says how many digits a result has to agree in.
        const number n = parse_number(text);
        const auto found = match_values(
            std::vector<match_target>{{n.value, printed_form_of(text), std::nullopt}}, values);
        const match_result& m = found[0];
        const bool exact = std::find(m.configs.begin(), m.configs.end(), loop) != m.configs.end();
        // A printed match pairs the configuration with its unrounded result, so the full binary64
        // value is recovered from the shorter text.
        const bool printed =
            std::any_of(m.printed_configs.begin(), m.printed_configs.end(),
                        [&](const auto& p) { return p.first == loop && p.second == result; });
        // The loop must be in exactly one of the two lists: the exact one when the text reads back
        // as the same binary64, as 17 significant digits do, and the printed one otherwise.
        EXPECT_EQ(exact, f.exact) << f.format << " " << text;
        EXPECT_EQ(printed, !f.exact) << f.format << " " << text;
    }
}

TEST(Match, PrintedForms) {
    // Without an exponent the digits after the point count, so 25.10 has 2 and keeps its trailing
    // zero; with one, all significant digits count, so -1.500000e-03 has 7. Where printed is
    // false, kind and digits are fillers that the loop does not compare.
    const struct {
        const char* text;
        bool printed;
        printed_form::style kind;
        int digits;
    } cases[] = {
        {"2349905.031000", true, printed_form::style::decimals, 6},
        {"25.10", true, printed_form::style::decimals, 2},
        {"137", true, printed_form::style::decimals, 0},
        {"2.34991e+06", true, printed_form::style::significant, 6},
        {"-1.500000e-03", true, printed_form::style::significant, 7},
        {"0.30000000000000004", false, {}, 0},
        {"0x1.8p+3", false, {}, 0},
        {"inf", false, {}, 0},
    };
    for (const auto& c : cases) {
        const auto form = printed_form_of(c.text);
        ASSERT_EQ(form.has_value(), c.printed) << c.text;
        if (!form) continue;
        EXPECT_EQ(form->kind, c.kind) << c.text;
        EXPECT_EQ(form->digits, c.digits) << c.text;
    }
    // With two decimals the text stands for results that round to 25.10, up to about 25.105; just
    // above that they print as 25.11. The sign has to agree too.
    const auto two = printed_form_of("25.10");
    EXPECT_TRUE(reads_as(25.099999999999998, *two));
    EXPECT_TRUE(reads_as(25.104999, *two));
    EXPECT_FALSE(reads_as(25.105001, *two));
    EXPECT_FALSE(reads_as(-25.1, *two));
    // Two significant digits at this size are steps of 100, so 1549.9 still prints as 1.5e+03
    // while 1550.1 goes to 1.6e+03.
    const auto g = printed_form_of("1.5e+03");
    EXPECT_TRUE(reads_as(1549.9, *g));
    EXPECT_FALSE(reads_as(1550.1, *g));
}

}  // namespace
