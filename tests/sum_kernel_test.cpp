// The kernels against exact bit patterns, in the program's floating-point
// environment unless a case says otherwise.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "arith/sum.h"
#include "arith/x87_steps.h"
#include "arith/xmm_steps.h"
#include "bits.h"
#include "emulated_cpu.h"
#include "fp_state.h"

namespace {

using namespace bits;

// One run of addends with the sum expected from each unit. All values are held as bit patterns,
// because NaN payloads, signalling NaNs and the sign of zero count here and must reach the kernels
// unaltered.
struct kernel_case {
    std::string name;
    // Needs at least one element, since the test takes reversed.back(), which is undefined on an
    // empty vector; counts below one have their own test. A run of -0.0 alone is expected to give
    // +0.0, as adding it to +0.0 does when rounding to nearest.
    std::vector<std::uint64_t> run;
    // Differs from xmm where the x87 register holds more than binary64 can. For max, max, -max the
    // register reaches 2*max, inside its wider exponent range, and comes back to max; in SSE2 the
    // first two already make +inf, and adding -max leaves it there.
    std::uint64_t fpu;
    std::uint64_t xmm;
    // Set where QEMU's software x87 or SSE2 is known to compute otherwise.
    const char* emulator_differs = nullptr;
};

// GoogleTest finds this overload by argument-dependent lookup. Without it a failing case would be
// shown as a dump of the struct's bytes.
void PrintTo(const kernel_case& c, std::ostream* os) { *os << c.name; }

// The result becomes part of the test's name, so case names must be unique within a suite and use
// only letters, digits and underscores.
std::string case_name(const testing::TestParamInfo<kernel_case>& param) { return param.param.name; }

class KernelSums : public testing::TestWithParam<kernel_case> {
protected:
    // The cases depend on these settings: with 64-bit x87 precision, for example, o1 would sum to
    // 136 on the x87 instead of the zero its table expects.
    void SetUp() override {
        fp_state::set_control_word(fp_state::program_control_word);
        fp_state::set_mxcsr(fp_state::program_mxcsr);
    }
    // As a member it is constructed before SetUp touches the control registers and destroyed after
    // the test body, so its lifetime spans each change the test makes.
    fp_state::guard guard_;
};

// Each kernel also leaves the run and every control field as it found them.
TEST_P(KernelSums, GivesExactBits) {
    const kernel_case& c = GetParam();
    // The whole case is skipped, the other unit's checks included, even where the emulator differs
    // in one unit only.
    if (c.emulator_differs != nullptr && emulated_cpu::is_tcg()) {
        GTEST_SKIP() << c.emulator_differs;
    }
    const std::vector<double> run = run_of(c.run);
    const auto count = static_cast<std::int32_t>(run.size());
    const std::uint16_t control_word = fp_state::control_word();
    // Only the control fields can be compared afterwards. The exception flags in the same register
    // are sticky, and the sums themselves raise them, for instance whenever a result is inexact.
    const std::uint32_t mxcsr_controls = fp_state::mxcsr() & fp_state::mxcsr_control_fields;

    // Comparing bits rather than doubles matters: as doubles a NaN would never equal its expected
    // value, and -0.0 would pass for +0.0.
    EXPECT_EQ(of(sum_fpu(run.data(), count)), c.fpu) << "sum_fpu";
    EXPECT_EQ(of(sum_xmm(run.data(), count)), c.xmm) << "sum_xmm";

    // Two runs at once give each run's bits, whichever of the two it is:
    // beside a run of zeros, the run upwards, or downwards from the end of
    // its reverse.
    const std::vector<double> zeros(run.size());
    // Read from its last element with step -1, this yields the original order again: {a, b, c} is
    // stored as {c, b, a} and read back as a, b, c. The downward sum must therefore match the same
    // expected bits, which for most of these runs depend on the order.
    const std::vector<double> reversed(run.rbegin(), run.rend());
    x87::extended registers[2]{};
    x87::add_two_runs(registers, run.data(), zeros.data(), 1, count);
    // The sum stays in extended format until this conversion, so an overflow to infinity can still
    // happen here: max + max is finite in the register and becomes +inf as binary64.
    EXPECT_EQ(of(x87::to_binary64(registers[0])), c.fpu) << "x87 two runs, first";
    // The neighbouring sum must stay exactly +0.0; a value added to the wrong sum, or a NaN
    // spreading across, would show up here.
    EXPECT_EQ(of(x87::to_binary64(registers[1])), plus_zero) << "x87 two runs, first";
    x87::extended downwards[2]{};
    x87::add_two_runs(downwards, zeros.data(), &reversed.back(), -1, count);
    EXPECT_EQ(of(x87::to_binary64(downwards[0])), plus_zero) << "x87 two runs, second";
    EXPECT_EQ(of(x87::to_binary64(downwards[1])), c.fpu) << "x87 two runs, second";
    double sums[2]{};
    xmm::add_two_runs(sums, run.data(), zeros.data(), 1, count);
    EXPECT_EQ(of(sums[0]), c.xmm) << "xmm two runs, first";
    EXPECT_EQ(of(sums[1]), plus_zero) << "xmm two runs, first";
    double sums_downwards[2]{};
    xmm::add_two_runs(sums_downwards, zeros.data(), &reversed.back(), -1, count);
    EXPECT_EQ(of(sums_downwards[0]), plus_zero) << "xmm two runs, second";
    EXPECT_EQ(of(sums_downwards[1]), c.xmm) << "xmm two runs, second";

    // And four at once: the run in each place in turn, zeros in the others.
    for (std::size_t place = 0; place < 4; ++place) {
        // Rebuilt on each pass, so that the run sits in one place only and the other three read
        // zeros. The zeros vector is as long as the run because one count serves all four
        // pointers.
        const double* runs[4] = {zeros.data(), zeros.data(), zeros.data(), zeros.data()};
        runs[place] = run.data();
        x87::extended four_registers[4]{};
        x87::add_four_runs(four_registers, runs, count);
        double four_sums[4]{};
        xmm::add_four_runs(four_sums, runs, count);
        for (std::size_t k = 0; k < 4; ++k) {
            const std::uint64_t expected_fpu = k == place ? c.fpu : plus_zero;
            const std::uint64_t expected_xmm = k == place ? c.xmm : plus_zero;
            EXPECT_EQ(of(x87::to_binary64(four_registers[k])), expected_fpu)
                << "x87 four runs, run in " << place << ", sum " << k;
            EXPECT_EQ(of(four_sums[k]), expected_xmm)
                << "xmm four runs, run in " << place << ", sum " << k;
        }
    }

    // The kernels were handed pointers into run, so this shows the elements kept their bits,
    // signalling NaNs among them.
    for (std::size_t i = 0; i < run.size(); ++i) EXPECT_EQ(of(run[i]), c.run[i]) << "element " << i;
    EXPECT_EQ(fp_state::control_word(), control_word);
    EXPECT_EQ(fp_state::mxcsr() & fp_state::mxcsr_control_fields, mxcsr_controls);
}

// Partial sums of 17, -10 and 130, whose full total is 137. Neighbouring binary64 values near 1e20
// lie 16384 apart, so whatever is added while 1e20 is in the sum is lost, and only what follows
// its cancellation survives. In o3 the 17 is lost and -10 + 130 leaves 120; in o4 the -10 is lost
// and 130 + 17 leaves 147; in o5 nothing is lost.
constexpr std::uint64_t one_twenty = 0x405E000000000000;
constexpr std::uint64_t one_forty_seven = 0x4062600000000000;
constexpr std::uint64_t one_thirty_seven = 0x4061200000000000;

// clang-format off
INSTANTIATE_TEST_SUITE_P(Orderings, KernelSums, testing::Values(
    kernel_case{"o1", {e20, seventeen, minus_ten, one_thirty, minus_e20}, plus_zero, plus_zero},
    kernel_case{"o2", {e20, minus_ten, one_thirty, minus_e20, seventeen}, seventeen, seventeen},
    kernel_case{"o3", {e20, seventeen, minus_e20, minus_ten, one_thirty}, one_twenty, one_twenty},
    kernel_case{"o4", {e20, minus_ten, minus_e20, one_thirty, seventeen}, one_forty_seven, one_forty_seven},
    kernel_case{"o5", {e20, minus_e20, seventeen, minus_ten, one_thirty}, one_thirty_seven, one_thirty_seven},
    kernel_case{"o6", {e20, seventeen, one_thirty, minus_e20, minus_ten}, minus_ten, minus_ten}),
    case_name);
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(SignedZero, KernelSums, testing::Values(
    kernel_case{"lone_minus_zero", {minus_zero}, plus_zero, plus_zero},
    kernel_case{"minus_zeros", {minus_zero, minus_zero, minus_zero}, plus_zero, plus_zero},
    kernel_case{"exact_cancellation", {e20, minus_e20}, plus_zero, plus_zero}),
    case_name);
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(Subnormals, KernelSums, testing::Values(
    kernel_case{"lone_subnormal", {max_subnormal}, max_subnormal, max_subnormal},
    kernel_case{"two_smallest", {min_subnormal, min_subnormal}, 0x0000000000000002, 0x0000000000000002},
    kernel_case{"normal_to_subnormal", {min_normal, minus_min_subnormal}, max_subnormal, max_subnormal}),
    case_name);
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(Infinities, KernelSums, testing::Values(
    kernel_case{"plus", {plus_inf, one, plus_inf}, plus_inf, plus_inf},
    kernel_case{"minus", {minus_inf, minus_max_finite}, minus_inf, minus_inf},
    kernel_case{"both_signs", {plus_inf, one, minus_inf}, default_nan, default_nan},
    // SSE2 overflows to -inf first and then meets +inf; the x87 never leaves
    // the finite range.
    kernel_case{"xmm_overflow_meets_other_sign", {minus_max_finite, minus_max_finite, plus_inf},
                plus_inf, default_nan}),
    case_name);
// clang-format on

// Past the largest binary64 the x87 register stays finite; SSE2 does not.
// clang-format off
INSTANTIATE_TEST_SUITE_P(BeyondBinary64, KernelSums, testing::Values(
    kernel_case{"max_max_minus_max", {max_finite, max_finite, minus_max_finite}, max_finite, plus_inf},
    kernel_case{"back_to_zero", {max_finite, max_finite, minus_max_finite, minus_max_finite},
                plus_zero, plus_inf},
    kernel_case{"powers_of_two", {two_1023, two_1023, minus_two_1023}, two_1023, plus_inf},
    kernel_case{"overflow_at_the_end", {max_finite, max_finite}, plus_inf, plus_inf}),
    case_name);
// clang-format on

constexpr const char* qemu_sse_nan =
    "QEMU's ADDSD picks a NaN by the x87 rule, not the first operand's";

// SSE2 keeps the first NaN; the x87 keeps a quiet NaN over a signalling one
// and otherwise the larger significand. Either way a NaN comes back quiet.
// clang-format off
INSTANTIATE_TEST_SUITE_P(NaNs, KernelSums, testing::Values(
    kernel_case{"quiet_unchanged", {one, 0x7FF8000000000123, two}, 0x7FF8000000000123, 0x7FF8000000000123},
    kernel_case{"signalling_quieted", {one, 0x7FF0000000000123, two}, 0x7FF8000000000123, 0x7FF8000000000123},
    kernel_case{"sign_kept", {0xFFF0000000000456, one}, 0xFFF8000000000456, 0xFFF8000000000456},
    kernel_case{"larger_second", {0x7FF8000000000001, 0x7FF8000000000100}, 0x7FF8000000000100, 0x7FF8000000000001,
                qemu_sse_nan},
    kernel_case{"larger_first", {0x7FF8000000000100, 0x7FF8000000000001}, 0x7FF8000000000100, 0x7FF8000000000100},
    kernel_case{"sign_ignored_in_choice", {0xFFF8000000000001, 0x7FF8000000000002}, 0x7FF8000000000002,
                0xFFF8000000000001, qemu_sse_nan},
    kernel_case{"quiet_over_signalling", {0x7FF0000000000001, 0x7FF8000000000000, 0x7FF4000000000000},
                0x7FF8000000000001, 0x7FF8000000000001,
                "QEMU picks the larger quieted significand, even from a signalling NaN"},
    kernel_case{"nan_meets_infinity", {plus_inf, 0x7FF8000000000042, minus_inf}, 0x7FF8000000000042, 0x7FF8000000000042}),
    case_name);
// clang-format on

TEST(KernelContract, CountBelowOneReadsNothing) {
    // The null pointers make a stray read likely to crash instead of passing unnoticed. INT32_MIN
    // covers the extreme where negating the count overflows and where a wrapping decrement would
    // turn it into a large positive one.
    for (const std::int32_t count : {0, -1, INT32_MIN}) {
        EXPECT_EQ(of(sum_fpu(nullptr, count)), plus_zero) << count;
        EXPECT_EQ(of(sum_xmm(nullptr, count)), plus_zero) << count;
        x87::extended registers[2]{};
        x87::add_two_runs(registers, nullptr, nullptr, 1, count);
        // The last sum stands for the others here and in the checks below.
        EXPECT_EQ(of(x87::to_binary64(registers[1])), plus_zero) << count;
        double sums[2]{};
        xmm::add_two_runs(sums, nullptr, nullptr, 1, count);
        EXPECT_EQ(of(sums[1]), plus_zero) << count;
        const double* const runs[4] = {nullptr, nullptr, nullptr, nullptr};
        x87::extended four_registers[4]{};
        x87::add_four_runs(four_registers, runs, count);
        EXPECT_EQ(of(x87::to_binary64(four_registers[3])), plus_zero) << count;
        double four_sums[4]{};
        xmm::add_four_runs(four_sums, runs, count);
        EXPECT_EQ(of(four_sums[3]), plus_zero) << count;
    }
}

// Each kernel obeys its own unit's controls and no other's: that is what
// binds it to the unit.
struct unit_case {
    std::string name;
    // Bits 8 and 9 select the precision (0 for 24 bits, 2 for 53, 3 for 64) and bits 10 and 11 the
    // rounding. So 0x0A7F is 53 bits rounding up, and 0x067F is 53 bits rounding down.
    std::uint16_t control_word;
    // The rounding field is bits 13 and 14: 0x1F80 rounds to nearest, 0x3F80 down and 0x5F80 up.
    std::uint32_t mxcsr;
    std::vector<std::uint64_t> run;
    std::uint64_t fpu;
    std::uint64_t xmm;
};

void PrintTo(const unit_case& c, std::ostream* os) { *os << c.name; }

std::string unit_case_name(const testing::TestParamInfo<unit_case>& param) {
    return param.param.name;
}

// Has no SetUp, unlike KernelSums: each case brings its own settings for both units, and the test
// body installs them.
class KernelUnits : public testing::TestWithParam<unit_case> {
protected:
    fp_state::guard guard_;
};

TEST_P(KernelUnits, FollowOwnControls) {
    const unit_case& c = GetParam();
    const std::vector<double> run = run_of(c.run);
    const auto count = static_cast<std::int32_t>(run.size());
    // With 64-bit precision, values near 1e20 are 8 apart, so part of each small addend survives.
    // For {1e20, 17, -10, 130, -1e20} the excess over 1e20 goes 17 to 16, then 6 to 8, then 138 to
    // 136, and 136 remains.
    fp_state::set_control_word(c.control_word);
    fp_state::set_mxcsr(c.mxcsr);
    EXPECT_EQ(of(sum_fpu(run.data(), count)), c.fpu) << "sum_fpu";
    EXPECT_EQ(of(sum_xmm(run.data(), count)), c.xmm) << "sum_xmm";
    x87::extended registers[2]{};
    // Both places read the same run, so checking the second sum alone is enough to tie the two-run
    // form to its unit's controls.
    x87::add_two_runs(registers, run.data(), run.data(), 1, count);
    EXPECT_EQ(of(x87::to_binary64(registers[1])), c.fpu) << "x87 two runs";
    double sums[2]{};
    xmm::add_two_runs(sums, run.data(), run.data(), 1, count);
    EXPECT_EQ(of(sums[1]), c.xmm) << "xmm two runs";
}

// Far below half the spacing of binary64 values at 1, which is 2^-52. Adding it to 1 changes
// nothing when rounding to nearest, but rounding up moves the sum to one_plus_ulp, so the result
// tells which unit's rounding was in force.
constexpr std::uint64_t two_minus_60 = 0x3C30000000000000;
// Fits beside 1 in a 53-bit significand but not in a 24-bit one. Hence 1 + 2^-30 - 1 gives zero on
// the x87 at 24 bits, while SSE2, which has no precision control, returns 2^-30.
constexpr std::uint64_t two_minus_30 = 0x3E10000000000000;
constexpr std::uint64_t one_plus_ulp = 0x3FF0000000000001;

// clang-format off
INSTANTIATE_TEST_SUITE_P(Controls, KernelUnits, testing::Values(
    unit_case{"x87_64_bit_precision", 0x037F, 0x1F80,
              {e20, seventeen, minus_ten, one_thirty, minus_e20}, 0x4061000000000000 /* 136 */, plus_zero},
    unit_case{"x87_24_bit_precision", 0x007F, 0x1F80, {one, two_minus_30, minus_one}, plus_zero, two_minus_30},
    unit_case{"x87_rounds_up", 0x0A7F, 0x1F80, {one, two_minus_60}, one_plus_ulp, one},
    unit_case{"mxcsr_rounds_up", 0x027F, 0x5F80, {one, two_minus_60}, one, one_plus_ulp},
    // Round down: an exact cancellation gives -0.0.
    unit_case{"both_round_down", 0x067F, 0x3F80, {e20, minus_e20}, minus_zero, minus_zero}),
    unit_case_name);
// clang-format on

}  // namespace
