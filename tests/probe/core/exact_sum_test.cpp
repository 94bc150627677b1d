// The exact sum against hand-checked bit patterns; tests/model checks it
// against MPFR and tests/peers against math.fsum on many more sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "bits.h"
#include "core/exact_state.h"
#include "core/exact_sum.h"

namespace {

using namespace bits;

struct exact_case {
    std::string name;
    // cppcheck-suppress unusedStructMember
    std::vector<double> values;
    std::uint64_t sum;
};

void PrintTo(const exact_case& c, std::ostream* os) { *os << c.name; }

std::vector<double> repeated(double x, std::size_t count) { return std::vector<double>(count, x); }

std::vector<double> joined(std::vector<double> a, const std::vector<double>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const double almost_two = to_double(0x3FFFFFFFFFFFFFFF);

constexpr std::size_t lanes = probe::exact_accumulator::lanes;

// The values in the first of a bucket's lanes alone, which takes every
// lanes-th value: between them, +1 and -1 by turns in the other lanes, and
// a last -1 where they would not cancel.
std::vector<double> in_one_lane(const std::vector<double>& values) {
    std::vector<double> out;
    double filler = 1.0;
    for (const double x : values) {
        out.push_back(x);
        for (std::size_t lane = 1; lane < lanes; ++lane) {
            out.push_back(filler);
            filler = -filler;
        }
    }
    if (filler < 0) out.push_back(-1.0);
    return out;
}

// 4,095 subnormals whose fractions add up to 2^52: with their hidden bits the
// bucket's lane holds 4,096 * 2^52 = 2^64 and wraps to exactly 0.
std::vector<double> subnormals_wrapping_to_zero() {
    return in_one_lane(joined(repeated(to_double(min_subnormal), 4094),
                              {to_double((std::uint64_t{1} << 52) - 4094)}));
}

// 4,096 significands of 2^52 in each lane make 2^64: a bucket that wraps to
// exactly 0 in every lane.
constexpr std::size_t wrapping_count = 4096 * lanes;

class ExactSum : public testing::TestWithParam<exact_case> {};

TEST_P(ExactSum, RoundsTheRealSumOnce) {
    EXPECT_EQ(of(probe::exact_sum(GetParam().values)), GetParam().sum);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, ExactSum, testing::Values(
    exact_case{"sumorder_values", {1e20, 17, -10, 130, -1e20}, 0x4061200000000000},
    exact_case{"cancellation_leaves_the_small", {1e308, 1.0, -1e308}, one},
    exact_case{"tie_to_even_down", {1.0, 0x1p-53}, one},
    exact_case{"tie_broken_by_a_later_bit", {1.0, 0x1p-53, 0x1p-106}, 0x3FF0000000000001},
    exact_case{"tie_to_even_up", {0x1.0000000000001p0, 0x1p-53}, 0x3FF0000000000002},
    exact_case{"subnormals_exact", {to_double(min_subnormal), to_double(min_subnormal)}, 2},
    exact_case{"normal_to_subnormal", {to_double(min_normal), -to_double(min_subnormal)}, max_subnormal},
    exact_case{"partial_sums_past_the_range", {to_double(max_finite), to_double(max_finite), -to_double(max_finite)}, max_finite},
    exact_case{"real_overflow", {to_double(max_finite), to_double(max_finite)}, plus_inf},
    exact_case{"just_below_overflow_rounds_down", {to_double(max_finite), 0x1p969}, max_finite},
    exact_case{"halfway_to_overflow_rounds_up", {to_double(max_finite), 0x1p970}, plus_inf},
    exact_case{"negative_overflow", {-to_double(max_finite), -to_double(max_finite)}, minus_inf},
    exact_case{"infinity", {1.0, to_double(plus_inf), 2.0}, plus_inf},
    exact_case{"both_infinities", {to_double(plus_inf), to_double(minus_inf)}, default_nan},
    exact_case{"first_nan_quieted", {1.0, to_double(0x7FF0000000000005), to_double(0x7FF8000000000009)}, 0x7FF8000000000005},
    exact_case{"all_minus_zero", {-0.0, -0.0}, minus_zero},
    exact_case{"zeros_of_both_signs", {-0.0, 0.0}, plus_zero},
    exact_case{"exact_zero_is_plus", {1.0, -1.0}, plus_zero},
    // A bucket wraps past 2^64 several times and must carry exactly.
    exact_case{"wrapped_buckets_cancel", joined(joined(repeated(almost_two, 9000), repeated(-almost_two, 9000)), {1.0}), one},
    exact_case{"wrapped_bucket_sum", repeated(1.5, 5000), 0x40BD4C0000000000},
    // Buckets that wrap to exactly 0.
    exact_case{"normal_bucket_wraps_to_zero", repeated(1.0, wrapping_count), 0x40D0000000000000},
    exact_case{"zero_bucket_wraps_to_zero", repeated(0.0, wrapping_count), plus_zero},
    exact_case{"zeros_and_subnormals_wrap_to_zero", in_one_lane(joined(repeated(0.0, 4093), {0x1p-1023, 0x1p-1023})), min_normal},
    exact_case{"subnormal_bucket_wraps_to_zero", subnormals_wrapping_to_zero(), min_normal},
    exact_case{"minus_zero_bucket_wraps_to_zero", repeated(-0.0, wrapping_count), minus_zero},
    exact_case{"negative_zeros_and_subnormals_wrap_to_zero", in_one_lane(joined(repeated(-0.0, 4093), {-0x1p-1023, -0x1p-1023})), min_normal | minus_zero},
    exact_case{"zero_bucket_wraps_twice", repeated(0.0, 2 * wrapping_count), plus_zero}),
    [](const testing::TestParamInfo<exact_case>& param) { return param.param.name; });
// clang-format on

// Negating every value negates the real sum; ties to even are symmetric, so
// the rounded one follows. (A zero sum is +0 either way, and == says so.)
TEST_P(ExactSum, IsOddInItsValues) {
    std::vector<double> negated(GetParam().values.size());
    std::transform(GetParam().values.begin(), GetParam().values.end(), negated.begin(),
                   [](double x) { return -x; });
    const double sum = probe::exact_sum(GetParam().values);
    if (std::isnan(sum)) {
        EXPECT_TRUE(std::isnan(probe::exact_sum(negated)));
    } else {
        EXPECT_EQ(probe::exact_sum(negated), -sum);
    }
}

// Chunks summed apart, on other machines say, merge into the same bits,
// the state passing through its saved form as it would between processes.
TEST_P(ExactSum, MergedFromChunksCutAnywhere) {
    const std::vector<double>& values = GetParam().values;
    const std::size_t n = values.size();
    for (const std::size_t cut : {std::size_t{0}, std::size_t{1}, n / 2, n - 1, n}) {
        if (cut > n) continue;
        probe::exact_accumulator first(false);
        probe::exact_accumulator second(false);
        first.add(std::span(values).first(cut));
        second.add(std::span(values).subspan(cut));
        std::string why;
        const auto sent = probe::load_exact_state(probe::save_exact_state(second.parts()), why);
        ASSERT_TRUE(sent.has_value()) << why;
        first.merge(probe::exact_accumulator(*sent));
        EXPECT_EQ(of(first.result()), GetParam().sum) << "cut at " << cut;
    }
}

// A short sum goes straight into the wide integer, a long one through the
// buckets: the values after 4,096 minus zeros, which change no case's sum,
// take the buckets' way.
TEST_P(ExactSum, SameThroughTheBuckets) {
    probe::exact_accumulator sum(false);
    sum.add(repeated(-0.0, 4096));
    sum.add(GetParam().values);
    EXPECT_EQ(of(sum.result()), GetParam().sum);
}

// Another program's array where it lies: every other element and every
// third, with junk between that must not be read, and backwards.
TEST_P(ExactSum, ReadsStridedViews) {
    const std::vector<double>& values = GetParam().values;
    for (const std::ptrdiff_t stride : {2, 3}) {
        std::vector<double> interleaved;
        for (const double x : values) {
            interleaved.push_back(x);
            interleaved.insert(interleaved.end(), static_cast<std::size_t>(stride - 1),
                               std::nan("1"));
        }
        probe::exact_accumulator view(false);
        view.add(probe::strided_values<double>{interleaved.data(), values.size(), stride});
        EXPECT_EQ(of(view.result()), GetParam().sum) << "every " << stride;
    }
    if (values.empty() || std::isnan(probe::exact_sum(values))) return;  // the first NaN differs
    probe::exact_accumulator backwards(false);
    backwards.add(probe::strided_values<double>{&values.back(), values.size(), -1});
    EXPECT_EQ(of(backwards.result()), GetParam().sum);
}

TEST(ExactSum, ReadsBinary32Views) {
    const std::vector<float> values = {1e20F, 17, -10, 130, -1e20F, 0x1p-149F};
    probe::exact_accumulator sum(false);
    sum.add(probe::strided_values<float>{values.data(), values.size(), 1});
    EXPECT_EQ(sum.result(), 137 + 0x1p-149);
}

TEST(ExactSumOfMagnitudes, IgnoresSigns) {
    const std::vector<double> values = {1e20, 17, -10, 130, -1e20, -0.0};
    EXPECT_EQ(probe::exact_sum_of_magnitudes(values), 2e20);
    std::vector<double> long_values = repeated(0.0, 4096);
    long_values.insert(long_values.end(), values.begin(), values.end());
    EXPECT_EQ(probe::exact_sum_of_magnitudes(long_values), 2e20);
    EXPECT_EQ(of(probe::exact_sum_of_magnitudes(std::vector<double>{to_double(minus_inf), 1.0})),
              plus_inf);
}

}  // namespace
