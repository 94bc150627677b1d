// Configuration names, the orders they select and the command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "app/options.h"
#include "core/analysis.h"
#include "core/configuration.h"
#include "core/evaluate.h"
#include "core/exact_sum.h"
#include "core/orders.h"
#include "core/same_results.h"

namespace {

using namespace probe;

TEST(ConfigurationNames, ReadBackAsWritten) {
    // A name parsed and written again has to come out letter for letter. 18446744073709551615 is
    // 2^64 - 1, the largest seed a uint64_t holds.
    for (const std::string name :
         {"given/xmm/recursive", "abs-ascending/x87-64/recursive", "given/xmm/pairwise",
          "shuffled:18446744073709551615/float/lanes:16", "descending/x87-64-spill/recursive",
          "reversed/float/neumaier", "abs-descending/xmm/kahan", "ascending/x87-24/recursive",
          "given/xmm-ftz/gcc-avx512", "abs-ascending/xmm/clang-sse2-aligned"}) {
        const parsed_configuration parsed = parse_configuration(name);
        ASSERT_TRUE(parsed.config) << name << ": " << parsed.error;
        EXPECT_EQ(name_of(*parsed.config), name);
    }
}

TEST(ConfigurationNames, RefusedWithTheReason) {
    // The refusals differ in kind: a wrong number of parts, an unknown word, a bad parameter, and
    // known words that do not go together, such as float with gcc-avx2. shuffled:-1 has to be
    // refused, not wrapped to 2^64 - 1.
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
        {"given/float/gcc-avx2", "the compiled loops sum double arrays"},
        {"given/x87-64/clang-sse2", "the x87 units take only the recursive method"},
    };
    for (const auto& [name, reason] : cases) {
        const parsed_configuration parsed = parse_configuration(name);
        EXPECT_FALSE(parsed.config) << name;
        EXPECT_NE(parsed.error.find(reason), std::string::npos) << name << ": " << parsed.error;
    }
}

TEST(ConfigurationNames, DefaultRows) {
    const std::vector<configuration> rows = default_configurations();
    // transform writes through begin() and does not grow the vector, so names gets its full size
    // first.
    std::vector<std::string> names(rows.size());
    std::transform(rows.begin(), rows.end(), names.begin(), name_of);
    // ASSERT guards the fixed indices below. The names are checked by position, so moving a row to
    // or from 0, 6, 17 or the end fails here even if the set of rows stays the same.
    ASSERT_EQ(names.size(), 21u);
    EXPECT_EQ(names.front(), "given/xmm/recursive");
    EXPECT_EQ(names[6], "given/x87-64/recursive");
    EXPECT_EQ(names[17], "abs-descending/x87-53/recursive");
    EXPECT_EQ(names.back(), "given/xmm/neumaier");
}

// Takes the values by copy, so arrange_in_place leaves the caller's vector alone and one v can
// serve several checks. Callers that do not shuffle leave the seed at 0.
std::vector<double> arranged(order_kind order, std::vector<double> values, std::uint64_t seed = 0) {
    arrange_in_place(order, seed, values);
    return values;
}

TEST(Orders, SortByValueAndMagnitude) {
    const std::vector<double> v = {3, -3, 0.0, -0.0, -1, 2};
    EXPECT_EQ(arranged(order_kind::given, v), v);
    EXPECT_EQ(arranged(order_kind::reversed, v), (std::vector<double>{2, -1, -0.0, 0.0, -3, 3}));
    const auto ascending = arranged(order_kind::ascending, v);
    EXPECT_EQ(ascending, (std::vector<double>{-3, -1, -0.0, 0.0, 2, 3}));
    // == takes -0 and 0 as equal, so the comparison above can't tell their order; the sign bits
    // can.
    EXPECT_TRUE(std::signbit(ascending[2]) && !std::signbit(ascending[3]));
    EXPECT_EQ(arranged(order_kind::descending, v), (std::vector<double>{3, 2, 0.0, -0.0, -1, -3}));
    // Equal magnitudes: the negative first, so that the reversal differs.
    const auto by_magnitude = arranged(order_kind::abs_ascending, v);
    EXPECT_EQ(by_magnitude, (std::vector<double>{-0.0, 0.0, -1, 2, -3, 3}));
    EXPECT_TRUE(std::signbit(by_magnitude[0]));
    // The exact reversal of abs_ascending: ties turn round too, so 3 comes before -3 and 0 before
    // -0.
    EXPECT_EQ(arranged(order_kind::abs_descending, v),
              (std::vector<double>{3, -3, 2, -1, 0.0, -0.0}));
}

TEST(Orders, NaNsSortToTheEnds) {
    const double nan = std::nan("");
    const double infinity = std::numeric_limits<double>::infinity();
    const auto ascending = arranged(order_kind::ascending, {1.0, nan, -nan, -infinity});
    // A NaN equals nothing, itself included, so each end is checked by isnan and its sign. The
    // negative NaN goes below -infinity, the positive one above 1.
    EXPECT_TRUE(std::isnan(ascending[0]) && std::signbit(ascending[0]));
    EXPECT_EQ(ascending[1], -infinity);
    EXPECT_EQ(ascending[2], 1.0);
    EXPECT_TRUE(std::isnan(ascending[3]) && !std::signbit(ascending[3]));
}

// Many values, beyond a merge's piece and a radix sort's first buckets, with
// every kind of tie and special: signed zeros, infinities, NaNs of both
// signs and several payloads, subnormals, equal magnitudes of both signs.
std::vector<double> awkward_values(std::size_t count, std::uint64_t seed) {
    // Adds one value per step until count is reached, then eight specials, so the result holds
    // count + 8 values and is not empty even for 0. The values depend only on the two arguments;
    // the multiplications wrap modulo 2^64, which unsigned arithmetic defines.
    std::vector<double> v;
    for (std::uint64_t s = seed; v.size() < count; ++s) {
        std::uint64_t z = s * 0x9E3779B97F4A7C15;
        z = (z ^ (z >> 29)) * 0xBF58476D1CE4E5B9;
        switch (z % 8) {
            case 0:
                v.push_back(std::bit_cast<double>(z));
                break;  // any pattern, NaNs too
            case 1:
                v.push_back(static_cast<double>(z % 9) - 4);
                break;  // ties and zeros
            case 2:
                // 2^-1074 is the smallest subnormal. Up to 999 times it stays subnormal, since the
                // normal numbers begin at 2^52 times it.
                v.push_back(std::ldexp(static_cast<double>(z % 1000), -1074));
                break;
            default:
                // Five of the eight remainders come here. The shift leaves 53 bits, which a double
                // holds exactly before the scaling, so these values run from 0 to about 9.0e9 and
                // are never negative.
                v.push_back(static_cast<double>(static_cast<std::int64_t>(z >> 11)) * 1e-6);
        }
    }
    const double specials[] = {0.0,          -0.0,          HUGE_VAL,      -HUGE_VAL,
                               std::nan(""), -std::nan(""), std::nan("7"), -std::nan("7")};
    v.insert(v.end(), std::begin(specials), std::end(specials));
    return v;
}

// Bit patterns tell 0 from -0 and one NaN payload from another, and let identical NaNs compare
// equal.
std::vector<std::uint64_t> bits_of(const std::vector<double>& v) {
    std::vector<std::uint64_t> bits(v.size());
    std::transform(v.begin(), v.end(), bits.begin(),
                   [](double x) { return std::bit_cast<std::uint64_t>(x); });
    return bits;
}

std::vector<double> sorted_by(std::vector<double> v, std::uint64_t (*key)(double)) {
    // The reference that the sorts are held to. Integer keys give the strict ordering stable_sort
    // requires even with NaNs present, which < on the doubles themselves would not.
    std::stable_sort(v.begin(), v.end(), [key](double a, double b) { return key(a) < key(b); });
    return v;
}

TEST(Orders, RadixSortAndSortedOrdersAgreeWithComparisonSorts) {
    constexpr std::size_t counts[] = {0, 1, 5, 70, 4095, 4096, 4097, 20000, 300000};
    for (const std::size_t count : counts) {
        for (const int signs : {-1, 0, 1}) {  // only negatives, both, only positives
            std::vector<double> v = awkward_values(count, count + 3);
            if (signs != 0) {
                // NaNs and zeros take the forced sign as well, so a one-signed array has no value
                // with the other sign bit.
                for (double& x : v) x = signs < 0 ? -std::fabs(x) : std::fabs(x);
            }
            const auto ascending = arranged(order_kind::ascending, v);
            ASSERT_EQ(bits_of(ascending), bits_of(sorted_by(v, total_order_key))) << count;
            const auto by_magnitude = sorted_by(v, magnitude_key);
            std::vector<double> descending = ascending;
            std::reverse(descending.begin(), descending.end());
            std::vector<double> largest_first = by_magnitude;
            std::reverse(largest_first.begin(), largest_first.end());
            // Indexed as wanted is: ascending, descending, by magnitude ascending, by magnitude
            // descending. The two have to change together.
            const std::vector<double>* const expected[] = {&ascending, &descending, &by_magnitude,
                                                           &largest_first};
            // Every order alone, both magnitude orders (merged side by side),
            // and all four.
            const std::array<bool, 4> wanted_sets[] = {
                {true, false, false, false}, {false, true, false, false},
                {false, false, true, false}, {false, false, false, true},
                {false, false, true, true},  {true, true, true, true}};
            for (const auto& wanted : wanted_sets) {
                // Gathers the pieces of each order end to end, since the callback can be called
                // more than once, each time with the next stretch. The values are copied out
                // inside the callback, and no span is kept beyond it.
                std::array<std::vector<double>, 4> made;
                in_sorted_orders(
                    ascending, wanted, [&](const std::array<std::span<const double>, 4>& pieces) {
                        // The wanted pieces are as long as one another, the others empty.
                        const std::size_t length = std::max({pieces[0].size(), pieces[1].size(),
                                                             pieces[2].size(), pieces[3].size()});
                        EXPECT_NE(length, 0U);
                        for (std::size_t o = 0; o < 4; ++o) {
                            EXPECT_EQ(pieces[o].size(), wanted[o] ? length : 0);
                            made[o].insert(made[o].end(), pieces[o].begin(), pieces[o].end());
                        }
                    });
                for (std::size_t o = 0; o < 4; ++o) {
                    if (!wanted[o]) continue;
                    // The joined pieces are compared whole, so a gap, a repeat or a wrong seam
                    // between two pieces shows.
                    EXPECT_EQ(bits_of(made[o]), bits_of(*expected[o]))
                        << count << " " << signs << " order " << o;
                }
            }
        }
    }
}

// Many values that share their leading key bits: the sort must look further
// down for the digits that tell them apart, or find that none do. The last
// case is big enough for a bucket of a group to be split again.
TEST(Orders, RadixSortOfClusteredValues) {
    struct clustered {
        const char* name;
        std::size_t count;
        double (*value)(std::uint64_t z);
    };
    // z >> 40 is below 2^24, so with 2^-29 the two middle cases stay within 1/32 above 1 in
    // magnitude. z >> 12 keeps 52 bits, which fill a double's whole fraction: values from 1 up to
    // but not including 2. The lambdas capture nothing, as their conversion to a function pointer
    // requires.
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
            // A linear congruential step, modulo 2^64 by unsigned wrapping, restarted from 1 for
            // each case. Both constants are odd, so the lowest bit flips every time and the
            // two-sign case gets as many negatives as positives.
            z = z * 6364136223846793005 + 1442695040888963407;
            x = c.value(z);
        }
        EXPECT_EQ(bits_of(arranged(order_kind::ascending, v)),
                  bits_of(sorted_by(v, total_order_key)))
            << c.name;
        EXPECT_EQ(bits_of(arranged(order_kind::abs_ascending, v)),
                  bits_of(sorted_by(v, magnitude_key)))
            << c.name;
    }
}

// Each row is its configuration's sum of the values in its order, however
// the analysis arranges them to get there.
void expect_rows_are_their_orders_sums(const std::vector<double>& values,
                                       const std::vector<configuration>& configs) {
    const analysis a = analyse(values, configs);
    // Stops the loop from indexing past the rows. A failed ASSERT leaves only this helper, not the
    // test that called it.
    ASSERT_EQ(a.rows.size(), configs.size());
    for (std::size_t j = 0; j < configs.size(); ++j) {
        // Here every row is worked out alone as the reference: its order is built as positions,
        // the values are copied out by them, and the copy is summed in the row's own unit.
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

// x87-53's rows are copied from xmm's where no partial sum can leave
// binary64's range, and summed on x87 where one may: there the two differ.
TEST(Analysis, X87At53BitsIsXmmOnlyBelowOverflow) {
    constexpr double largest = std::numeric_limits<double>::max();
    constexpr double inf = std::numeric_limits<double>::infinity();
    // copied says whether same_result_as should name another configuration whose result can stand
    // for x87-53's.
    struct values_case {
        const char* name;
        std::vector<double> values;
        bool copied;
    };
    // Sums of doubles that fall below the smallest normal are exact, so x87's wider exponent range
    // changes nothing in the second case. Three magnitudes of 2^1021 total 1.5 * 2^1022, short of
    // overflow, and still no copy is expected: the bound errs towards summing.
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
        // Rounding apart, no partial sum in any order can exceed the sum of the magnitudes, so
        // that one bound serves for all the orders.
        EXPECT_EQ(same_result_as(x87_53, exact_sum_of_magnitudes(c.values)).has_value(), c.copied);
        expect_rows_are_their_orders_sums(c.values, default_configurations());
    }
    // The corner the copy must not reach: xmm overflows where x87-53 does not.
    const std::vector<double> past = cases[2].values;
    // past is picked by its index, so the table's order matters. largest + largest overflows to
    // infinity in binary64 and stays there. x87-53 rounds to the same 53 bits but has a wider
    // exponent: it goes through 2 * largest and largest to largest - 2^971, the double next below
    // largest.
    EXPECT_EQ(sum_in_unit(configuration{order_kind::given, 0, unit_kind::xmm}, past), inf);
    EXPECT_EQ(sum_in_unit(x87_53, past), largest - 0x1p971);
}

TEST(Orders, ShuffleIsAReproduciblePermutation) {
    // v holds 0 to 9 in ascending order, so it is both the input and what sorting the shuffled
    // values must give back.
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
    // A rule is often shown from both sides: --worst passes beside a --trace and is refused
    // without one; a space after a comma in the --config list passes and an empty name between two
    // commas does not. 5, e and . are refused as delimiters, since a number such as 1.5e3 holds
    // all three.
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
        {{"--trace", "given/xmm/recursive", "--worst=2", "--csv", "1"}, ""},
        {{"--worst", "3", "1"}, "--worst chooses the steps of a --trace"},
        {{"--trace", "given/xmm/recursive", "--worst", "0", "1"}, "needs a count of steps"},
        {{"--trace", "given/xmm/recursive", "--worst", "x", "1"}, "needs a count of steps"},
        {{"--csv", "--json", "1"}, "one format at a time"},
        {{"--csv", "--match", "1", "1"}, "--csv writes the report or a --trace"},
        // One column, and a delimiter that can separate fields of numbers.
        {{"--column", "b", "--column", "3"}, "'--column' given twice"},
        {{"--column", "3", "--column", "b"}, "'--column' given twice"},
        {{"--column", "1", "--delimiter", "\n"}, "--delimiter '\\x0A' is a line end"},
        {{"--column", "1", "--delimiter", "\r"}, "is a line end"},
        {{"--column", "1", "--delimiter", "\""}, "is the quote"},
        {{"--column", "1", "--delimiter", "5"}, "is part of numbers"},
        {{"--column", "1", "--delimiter", "e"}, "is part of numbers"},
        {{"--column", "1", "--delimiter", "."}, "is part of numbers"},
        {{"--column", "1", "--delimiter", "|"}, ""},
        {{"--column", "1", "--delimiter", "tab"}, ""},
    };
    for (const options_case& c : cases) {
        const parsed_options parsed = parse_options(c.args);
        // An empty error means success and has to be told apart first, because a search for an
        // empty string succeeds in any message.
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
    EXPECT_EQ(parsed.opts->format, output_format::json);
    // The values keep the order they were given in, and the "--" that ends the options is not
    // among them.
    EXPECT_EQ(parsed.opts->values,
              (std::vector<std::string_view>{"-10", "-1e20", "-Inf", "--json"}));
}

}  // namespace
