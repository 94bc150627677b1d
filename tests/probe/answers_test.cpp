// Every order, --match, traces and where two traces part, against brute
// force and hand-checked cases.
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
#include "core/match.h"
#include "core/orders.h"
#include "core/permutations.h"
#include "core/printed.h"
#include "core/trace.h"
#include "core/wide_integer.h"
#include "emulated_cpu.h"
#include "input/number.h"
#include "output/answers.h"
#include "output/json.h"
#include "output/sink.h"
#include "output/text.h"

namespace {

using namespace probe;

// Near 1e20 neighbouring values are 16384 apart in binary64 but 8 apart at 64 bits, so the small
// values vanish in one unit and partly survive in the other. The real sum is 137.
const std::vector<double> sumorder_values = {1e20, 17, -10, 130, -1e20};

// The name must parse, because the result is dereferenced without a check.
configuration config(const std::string& name) { return *parse_configuration(name).config; }

// Comparing bits keeps -0.0 and +0.0 apart, and makes a key with a total order for the map.
std::uint64_t bits_of(double x) { return std::bit_cast<std::uint64_t>(x); }

// Each distinct result, how many orders give it and the first of them in
// lexicographic order (positions from 1), by brute force: every
// permutation, in that order, summed from scratch by the unit's kernel.
using tally = std::map<std::uint64_t, std::pair<std::size_t, std::vector<std::size_t>>>;

// Permutes positions rather than values, so equal values still count as different orders and the
// counts add up to n!.
tally brute_force(unit_kind unit, const std::vector<double>& values) {
    tally found;
    std::vector<std::size_t> order(values.size());
    // `next_permutation` visits every order only when it starts from the sorted one, hence the
    // ascending fill.
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i + 1;
    const configuration c{order_kind::given, 0, unit, method_kind::recursive, 0};
    std::vector<double> run(values.size());
    do {
        for (std::size_t i = 0; i < order.size(); ++i) run[i] = values[order[i] - 1];
        auto& result = found[bits_of(sum_in_unit(c, run))];
        // A new map entry starts with a count of 0, so only the first order to reach a result is
        // stored; later ones just raise the count.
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
    // Eight values already mean 40,320 orders for each unit, each summed from scratch, so larger
    // sets would quickly become slow.
    for (std::size_t n = 1; n <= 8; ++n) {
        std::vector<double> values(n);
        std::generate(values.begin(), values.end(),
                      [&] { return std::ldexp(unit_interval(random), exponent(random)); });
        sets.push_back(values);
    }
    sets.push_back({1e20, 17, -10, 130, -1e20, 3});
    sets.push_back({0.1, 0.1, 0.1, 0.2, 0.2, 0.3, -0.6, 1e-17});
    // These add exactly in every order, so a single result, 36, must collect all 40,320 orders.
    sets.push_back({1, 2, 3, 4, 5, 6, 7, 8});
    // Two of the large values together pass the binary64 range, so whether the sum overflows
    // depends on where the negative one falls.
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
            // Comparing whole maps also catches a missing result, an invented one, a wrong count
            // and an example that is not the first order.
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
    // These results need part of a small value to survive beside 1e20. Given order on the x87
    // holds 1e20 plus 16, then 8, then 136, and subtracting 1e20 leaves 136; in binary64 an addend
    // this small beside 1e20 disappears whole.
    for (const double v : {136.0, 139.0, 134.0}) {
        EXPECT_NE(std::find(x87.begin(), x87.end(), v), x87.end()) << v;
        EXPECT_EQ(std::find(xmm.begin(), xmm.end(), v), xmm.end()) << v;
    }
    // Counts the orders, 5! = 120, not the distinct results.
    EXPECT_EQ(every_order(unit_kind::xmm, sumorder_values).orders, 120u);
}

TEST(EveryOrder, RefusesMoreThanItsLimits) {
    // One value past the limit must be refused because of the length alone, even though equal
    // values would merge into very few states.
    const std::vector<double> values(max_permuted_values + 1, 1.0);
    EXPECT_THROW(every_order(unit_kind::xmm, values), std::length_error);
    // Sums that rarely meet: 8 states after one addition, C(8, 2) = 28 more
    // after two, as a + b = b + a; a budget of 50 runs out during the third,
    // whose C(8, 3) = 56 subsets have up to three sums each.
    const std::vector<double> spread = {1e-3, 1e-2, 1e-1, 1, 1e1, 1e2, 1e3, 1e4};
    // After two additions 8 + 28 = 36 states exist, leaving room for 14 more. The refusal must
    // come at the 51st, during step 3, and report both numbers.
    try {
        every_order(unit_kind::xmm, spread, 50);
        FAIL() << "no refusal";
    } catch (const too_many_states& e) {
        EXPECT_EQ(e.step, 3u);
        EXPECT_EQ(e.states, 51u);
    }
    // The same values pass under the default budget, which shows that the budget and not the set
    // caused the refusal.
    EXPECT_NO_THROW(every_order(unit_kind::xmm, spread));
}

TEST(Match, EveryResultIsFoundUnderItsName) {
    // A round trip: each configuration sums the values in its own order, then the search gets only
    // that result and the unordered values and must name the configuration again.
    const std::vector<double> values = {1e20, 17, -10, 130, -1e20, 0.1, 3e-5, -2.5};
    for (const configuration& c : every_fixed_configuration()) {
        if (c.unit == unit_kind::x87_24 && emulated_cpu::is_tcg()) continue;
        std::vector<double> arranged(values.size());
        const auto positions = positions_in_order(c.order, c.seed, values);
        // The order is applied here by hand because `sum_in_unit` is given a run that is already
        // arranged.
        for (std::size_t i = 0; i < positions.size(); ++i) arranged[i] = values[positions[i]];
        const double result = sum_in_unit(c, arranged);
        const std::vector<match_result> found =
            match_values(std::vector<match_target>{{result, std::nullopt}}, values);
        ASSERT_EQ(found.size(), 1u);
        // Different configurations can give the same result, so the test asks for membership and
        // not for a single match.
        EXPECT_NE(std::find(found[0].configs.begin(), found[0].configs.end(), c),
                  found[0].configs.end())
            << name_of(c);
    }
}

TEST(Match, SumorderValuesAndAMiss) {
    // In given order binary64 absorbs 17, -10 and 130 into 1e20, so subtracting it leaves 0, while
    // the 64-bit x87 sum leaves 136. No configuration comes to 1000, which exercises the list of
    // nearest results.
    const auto found = match_values(
        std::vector<match_target>{{136, std::nullopt}, {0, std::nullopt}, {1000, std::nullopt}},
        sumorder_values);
    const auto has = [](const match_result& m, const std::string& name) {
        return std::find(m.configs.begin(), m.configs.end(), config(name)) != m.configs.end();
    };
    EXPECT_TRUE(has(found[0], "given/x87-64/recursive"));
    EXPECT_TRUE(has(found[1], "given/xmm/recursive"));
    EXPECT_FALSE(found[2].matched());
    ASSERT_EQ(found[2].nearest.size(), 3u);
    // 147 is 17 + 130, a sum from which -10 was lost.
    EXPECT_EQ(found[2].nearest[0].second, 147);  // the largest result is the nearest
}

// A result as programs print it (%f, %.2f, %g, %.6e) names the loop that
// made it, though the text reads as another binary64; repr's shortest
// digits name it exactly.
TEST(Match, AsPrinted) {
    // The decimal values add up to 389.94. The loop's rounding errors show only in digits that the
    // short formats drop, so reading their text back gives a different double.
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
        const number n = parse_number(text);
        // The target carries both the value read and the form of the text, so the search can
        // accept results that would print the same way.
        const auto found =
            match_values(std::vector<match_target>{{n.value, printed_form_of(text)}}, values);
        const match_result& m = found[0];
        const bool exact = std::find(m.configs.begin(), m.configs.end(), loop) != m.configs.end();
        const bool printed =
            std::any_of(m.printed_configs.begin(), m.printed_configs.end(),
                        [&](const auto& p) { return p.first == loop && p.second == result; });
        // The two lists must not overlap here: a short format finds the loop only among the
        // printed matches, and 17 digits only among the exact ones.
        EXPECT_EQ(exact, f.exact) << f.format << " " << text;
        EXPECT_EQ(printed, !f.exact) << f.format << " " << text;
    }
}

TEST(Match, PrintedForms) {
    // Trailing zeros count as digits: "25.10" has 2 decimals and "-1.500000e-03" has 7 significant
    // digits. Text with 17 digits, hexadecimal and infinity have no printed form.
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
    // Two decimals stand for anything within 0.005 of 25.10, so 25.104999 reads as it and
    // 25.105001 does not. The sign has to agree too.
    const auto two = printed_form_of("25.10");
    EXPECT_TRUE(reads_as(25.099999999999998, *two));
    EXPECT_TRUE(reads_as(25.104999, *two));
    EXPECT_FALSE(reads_as(25.105001, *two));
    EXPECT_FALSE(reads_as(-25.1, *two));
    // Two significant digits at this scale leave a unit of 100, so the text covers 1450 to 1550.
    const auto g = printed_form_of("1.5e+03");
    EXPECT_TRUE(reads_as(1549.9, *g));
    EXPECT_FALSE(reads_as(1550.1, *g));
}

struct label_case {
    std::string config;
    std::vector<double> values;
    std::size_t step;  // from 1
    // A mask: several labels can apply to one step, and 0 means that none does.
    unsigned labels;
};

// GoogleTest finds this by its name and argument type, and prints it instead of the raw bytes of
// the case.
void PrintTo(const label_case& c, std::ostream* os) { *os << c.config << " step " << c.step; }

class Labels : public testing::TestWithParam<label_case> {};

// The step of a trace, counting from 1.
trace_step step_of(const std::string& name, const std::vector<double>& values, std::size_t k) {
    tracer t(config(name), values);
    trace_step step;
    // Each call overwrites `step`, so the k-th one is left at the end.
    for (std::size_t i = 0; i < k; ++i) EXPECT_TRUE(t.next(step)) << name << " has no step " << k;
    return step;
}

TEST_P(Labels, AppearWhereTheyApply) {
    const label_case& c = GetParam();
    const unsigned labels = step_of(c.config, c.values, c.step).labels;
    // The whole mask is compared, so an extra label fails as well as a missing one. For 1e20 + 17,
    // binary64 drops all of 17 (absorbed), while 64 bits keep 16 of it (partly_lost).
    EXPECT_EQ(labels, c.labels) << label_text(labels);
}

constexpr double max = 1.7976931348623157e308;

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, Labels, testing::Values(
    label_case{"given/xmm/recursive", {1e20, 17}, 2, absorbed},
    label_case{"given/xmm/recursive", {1e20, 16384}, 2, 0},                      // exactly one ulp: kept
    label_case{"given/x87-64/recursive", {1e20, 17}, 2, partly_lost},
    label_case{"given/xmm/recursive", {1.0, 0x1p-60}, 2, absorbed},
    label_case{"given/xmm/recursive", {1.0, 0x1.8p-53}, 2, partly_lost},
    label_case{"given/xmm/recursive", {1.0, -0x1.fffffffp-1}, 2, cancellation},  // 28 of 53 bits lost
    label_case{"given/xmm/recursive", {1.0, -0x1.fffffp-1}, 2, 0},                // 20 lost: fewer than half
    label_case{"given/xmm/recursive", {1.0, -0.75}, 2, 0},                      // 2 bits lost: no
    label_case{"given/xmm/recursive", {1e20, -1e20}, 2, cancellation},
    label_case{"given/xmm/recursive", {max, max}, 2, overflow},
    // Flush to zero: a subnormal addend reads as 0; a sum below the
    // smallest normal becomes 0.
    label_case{"given/xmm-ftz/recursive", {1.0, 1e-310}, 2, absorbed | flushed},
    label_case{"given/xmm-ftz/recursive", {0x1.8p-1022, -0x1p-1022}, 2, partly_lost | cancellation | flushed},
    label_case{"given/xmm/recursive", {0x1.8p-1022, -0x1p-1022}, 2, subnormal},
    label_case{"given/x87-64/recursive", {max, max}, 2, 0},                     // the register holds it
    label_case{"given/float/recursive", {0x1p127, 0x1p127}, 2, overflow},
    label_case{"given/xmm/recursive", {0x1p-1022, -0x1p-1074}, 2, subnormal},
    label_case{"given/xmm/recursive", {0x1p-1022, 0x1p-1074}, 2, 0},
    label_case{"given/float/recursive", {0x1p-140}, 1, subnormal}),
    [](const testing::TestParamInfo<label_case>& param) { return "case" + std::to_string(param.index); });
// clang-format on

// The last rounding of a traced sum, once every value is added.
std::optional<final_rounding> last_rounding(const std::string& name,
                                            const std::vector<double>& values) {
    tracer t(config(name), values);
    // The final rounding concerns the complete sum, so the remaining steps are run before asking
    // for it.
    t.finish();
    return t.last_rounding();
}

TEST(Trace, FinalRounding) {
    const std::vector<double> overflowing = {max, max};
    // The register holds 2 * max without trouble; only the store to binary64 overflows, so the
    // label belongs here and not to a step.
    const auto past = last_rounding("given/x87-64/recursive", overflowing);
    ASSERT_TRUE(past);
    EXPECT_EQ(past->labels, overflow);
    EXPECT_TRUE(std::isinf(past->result));
    // 1 + 2^-60 fits in 64 bits but not in 53. The error is the result minus the exact value, so
    // losing 2^-60 gives a negative one.
    const auto exact = last_rounding("given/x87-64/recursive", {1.0, 0x1p-60});
    ASSERT_TRUE(exact);
    EXPECT_EQ(exact->labels, partly_lost);
    EXPECT_EQ(hexadecimal(exact->error), "-0x1p-60");
    // An xmm sum is binary64 after each addition, which leaves nothing to round at the end.
    EXPECT_FALSE(last_rounding("given/xmm/recursive", sumorder_values));
    EXPECT_FALSE(traceable(config("given/xmm/pairwise")));
}

// A trace's text and JSON are written a step at a time; the JSON must be the
// document nlohmann-json would write whole.
TEST(Trace, StreamedJsonIsTheWholeDocument) {
    for (const char* name : {"given/x87-64/recursive", "abs-descending/float/recursive"}) {
        string_sink streamed;
        write_trace_json(config(name), sumorder_values, streamed);
        const json whole = json::parse(streamed.text());
        // Parsing and dumping again gives the library's own layout, so a stray comma, space or
        // indent in the streamed text fails the comparison.
        EXPECT_EQ(streamed.text(), whole.dump(2) + "\n") << name;
        EXPECT_EQ(whole["steps"].size(), sumorder_values.size());
    }
    string_sink diff;
    write_diff_json(config("given/x87-64/recursive"), config("given/xmm/recursive"),
                    sumorder_values, diff);
    EXPECT_EQ(diff.text(), json::parse(diff.text()).dump(2) + "\n");
}

TEST(Diff, FirstStepWhereSumsPart) {
    // Step 1 is 1e20 in both units. At step 2 the x87 keeps 16 of the 17 and binary64 keeps none.
    EXPECT_EQ(first_difference(config("given/x87-64/recursive"), config("given/xmm/recursive"),
                               sumorder_values),
              2u);
    // The reversed run starts with -1e20, so the sums differ from the first value on.
    EXPECT_EQ(first_difference(config("given/xmm/recursive"), config("reversed/xmm/recursive"),
                               sumorder_values),
              1u);
    // Held at 53 bits, the x87 sum differs from SSE2's nowhere but past the
    // binary64 range.
    EXPECT_EQ(first_difference(config("given/x87-53/recursive"), config("given/xmm/recursive"),
                               sumorder_values),
              0u);
    // max + max stays finite in the x87's wider exponent range but is infinite in binary64. A
    // result of 0 in the case above means that no step differs.
    EXPECT_EQ(first_difference(config("given/x87-53/recursive"), config("given/xmm/recursive"),
                               std::vector<double>{max, max, -max}),
              2u);
    // Two x87 precisions side by side: each step runs under its own.
    EXPECT_EQ(first_difference(config("given/x87-64/recursive"), config("given/x87-53/recursive"),
                               sumorder_values),
              2u);
    // Swapping the two sides must not move the step, which would happen if one side's precision
    // setting leaked into the other's additions.
    EXPECT_EQ(first_difference(config("given/x87-53/recursive"), config("given/x87-64/recursive"),
                               sumorder_values),
              2u);
}

TEST(WideInteger, WritesEveryBit) {
    // 268 zero digits cover 1,072 bits, and the 4 sets the second bit of the next digit, bit
    // 1,074. The sum of two `max` shows that the integer goes past binary64's range, and the last
    // case that a cancelled pair leaves exactly 17, 0x1.1p+4.
    const std::pair<std::vector<double>, std::string> cases[] = {
        {{}, "0x0p+0"},
        {{1.0}, "0x1p+0"},
        {{-1.5}, "-0x1.8p+0"},
        {{0x1p-1074}, "0x1p-1074"},
        {{1.0, 0x1p-1074}, "0x1." + std::string(268, '0') + "4p+0"},  // 1074 bits after the point
        {{max, max}, "0x1.fffffffffffffp+1024"},
        {{1e20, -1e20, 17}, "0x1.1p+4"},
    };
    for (const auto& [values, hex] : cases) {
        // A fresh accumulator for each case; with no values added it must still print as zero.
        wide_integer w;
        for (const double x : values) w.add(x);
        EXPECT_EQ(hexadecimal(w), hex);
    }
}

}  // namespace
