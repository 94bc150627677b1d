// A trace's steps: their labels, the final rounding, and the first step
// where two running sums part.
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

#include "core/configuration.h"
#include "core/evaluate.h"
#include "core/orders.h"
#include "core/trace.h"
#include "emulated_cpu.h"
#include "output/text.h"
#include "probe/core/awkward_values.h"

namespace {

using namespace probe;

const std::vector<double> sumorder_values = {1e20, 17, -10, 130, -1e20};

configuration config(const std::string& name) { return *parse_configuration(name).config; }

struct label_case {
    std::string config;
    std::vector<double> values;
    std::size_t step;  // from 1
    unsigned labels;
};

void PrintTo(const label_case& c, std::ostream* os) { *os << c.config << " step " << c.step; }

class Labels : public testing::TestWithParam<label_case> {};

// The step of a trace, counting from 1.
trace_step step_of(const std::string& name, const std::vector<double>& values, std::size_t k) {
    tracer t(config(name), values);
    trace_step step;
    for (std::size_t i = 0; i < k; ++i) EXPECT_TRUE(t.next(step)) << name << " has no step " << k;
    return step;
}

TEST_P(Labels, AppearWhereTheyApply) {
    const label_case& c = GetParam();
    const unsigned labels = step_of(c.config, c.values, c.step).labels;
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
    t.finish();
    return t.last_rounding();
}

TEST(Trace, FinalRounding) {
    const std::vector<double> overflowing = {max, max};
    const auto past = last_rounding("given/x87-64/recursive", overflowing);
    ASSERT_TRUE(past);
    EXPECT_EQ(past->labels, overflow);
    EXPECT_TRUE(std::isinf(past->result));
    const auto exact = last_rounding("given/x87-64/recursive", {1.0, 0x1p-60});
    ASSERT_TRUE(exact);
    EXPECT_EQ(exact->labels, partly_lost);
    EXPECT_EQ(hexadecimal(exact->error), "-0x1p-60");
    EXPECT_FALSE(last_rounding("given/xmm/recursive", sumorder_values));
    EXPECT_FALSE(traceable(config("given/xmm/pairwise")));
}

// Each step adds the next value of the order, read from its place, across
// the blocks in which the addends are read ahead; the result is the unit's
// sum of that order, whether every step is taken or the rest added at once.
TEST(Trace, StepsAddEachValueOfTheOrderOnce) {
    for (const std::size_t count :
         {std::size_t{255}, std::size_t{256}, std::size_t{257}, std::size_t{700}}) {
        std::vector<double> values = test_values::awkward_values(count, 17);
        // Finite, so that a unit's precision shows in the result.
        std::erase_if(values, [](double x) { return !std::isfinite(x); });
        for (const char* name : {"shuffled:5/xmm/recursive", "ascending/x87-64/recursive",
                                 "given/x87-24/recursive", "given/xmm-ftz/recursive"}) {
            SCOPED_TRACE(std::string(name) + " of " + std::to_string(values.size()));
            const configuration c = config(name);
            const auto positions = positions_in_order(c.order, c.seed, values);
            std::vector<double> in_order(positions.size());
            std::transform(positions.begin(), positions.end(), in_order.begin(),
                           [&](std::uint32_t p) { return values[p]; });
            const auto bits = [](double x) { return std::bit_cast<std::uint64_t>(x); };
            tracer t(c, values);
            trace_step step;
            for (std::size_t k = 0; k < values.size(); ++k) {
                ASSERT_TRUE(t.next(step, false));
                ASSERT_EQ(step.position, positions[k] + 1U) << "step " << k + 1;
                ASSERT_EQ(bits(step.addend), bits(in_order[k])) << "step " << k + 1;
            }
            EXPECT_FALSE(t.next(step, false));
            EXPECT_EQ(bits(t.result()), bits(sum_in_unit(c, in_order)));
            tracer partly(c, values);
            for (std::size_t k = 0; k < 300 && partly.next(step, false); ++k) {
            }
            partly.finish();
            EXPECT_EQ(bits(partly.result()), bits(t.result()));
        }
    }
}

// A summary of errors steps without writing each error whole: every
// step's error, its rank and the accumulated error are the full step's, on
// every unit, where the operands lie close (four words) and far apart.
TEST(Trace, StepErrorsAreTheFullStepsOwn) {
    std::vector<double> finite = test_values::awkward_values(400, 3);
    std::erase_if(finite, [](double x) { return !std::isfinite(x); });
    const std::vector<std::vector<double>> sets = {
        finite,
        test_values::awkward_values(200, 9),
        {1e300, 1e-300, 3, -1e300, 0x1p-1074, 1e-310, 0x1p60, -3, 1e200, -1e-300, 0x1p-1000},
        // Addends below a sum of about 1 by 2^150 to 2^250, about where four
        // words end.
        {1.0, 0x1.8p-150, 0x1.8p-180, 0x1.8p-190, 0x1.8p-200, -1.0, 0x1.8p-220, 3.0, 0x1.8p-240,
         -0x1.8p-185, 0x1.8p-250}};
    for (const auto& values : sets) {
        for (const unit_facts& unit : unit_table) {
            for (const char* order : {"given", "ascending", "abs-descending", "shuffled:5"}) {
                const configuration c =
                    config(std::string(order) + "/" + std::string(unit.name) + "/recursive");
                tracer full(c, values);
                tracer brief(c, values);
                trace_step s;
                step_error e;
                for (std::size_t k = 1; full.next(s); ++k) {
                    SCOPED_TRACE(std::string(order) + " " + std::string(unit.name) + " step " +
                                 std::to_string(k));
                    ASSERT_TRUE(brief.next(e));
                    ASSERT_EQ(e.position, s.position);
                    ASSERT_EQ(e.has_error, s.has_error);
                    ASSERT_EQ(e.has_accumulated, s.has_accumulated);
                    if (s.has_accumulated) {
                        ASSERT_EQ(brief.accumulated(), s.accumulated);
                    }
                    if (!s.has_error) continue;
                    ASSERT_EQ(e.zero, s.error.is_zero());
                    if (e.zero) continue;
                    ASSERT_EQ(e.error(), s.error);
                    ASSERT_EQ(e.rank(), magnitude_rank(s.error));
                    ASSERT_GE(e.rank_bound(), e.rank().first);
                }
                EXPECT_FALSE(brief.next(e));
            }
        }
    }
}

TEST(Diff, FirstStepWhereSumsPart) {
    EXPECT_EQ(first_difference(config("given/x87-64/recursive"), config("given/xmm/recursive"),
                               sumorder_values),
              2u);
    EXPECT_EQ(first_difference(config("given/xmm/recursive"), config("reversed/xmm/recursive"),
                               sumorder_values),
              1u);
    // Held at 53 bits, the x87 sum differs from SSE2's nowhere but past the
    // binary64 range.
    EXPECT_EQ(first_difference(config("given/x87-53/recursive"), config("given/xmm/recursive"),
                               sumorder_values),
              0u);
    EXPECT_EQ(first_difference(config("given/x87-53/recursive"), config("given/xmm/recursive"),
                               std::vector<double>{max, max, -max}),
              2u);
    // Two x87 precisions side by side: each step runs under its own.
    EXPECT_EQ(first_difference(config("given/x87-64/recursive"), config("given/x87-53/recursive"),
                               sumorder_values),
              2u);
    EXPECT_EQ(first_difference(config("given/x87-53/recursive"), config("given/x87-64/recursive"),
                               sumorder_values),
              2u);
}

}  // namespace
