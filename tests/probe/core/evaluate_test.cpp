// What each unit and method makes of known runs, with exact bit patterns.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "arith/mxcsr.h"
#include "bits.h"
#include "core/configuration.h"
#include "core/evaluate.h"
#include "emulated_cpu.h"
#include "fp_state.h"

namespace {

using namespace bits;
using namespace probe;

double sum_as(std::string_view name, const std::vector<double>& values) {
    const parsed_configuration parsed = parse_configuration(name);
    EXPECT_TRUE(parsed.config) << parsed.error;
    return sum_in_unit(*parsed.config, values);
}

// sumorder's six orderings, as it sums them.
const std::vector<std::vector<double>> orderings = {
    {1e20, 17, -10, 130, -1e20}, {1e20, -10, 130, -1e20, 17}, {1e20, 17, -1e20, -10, 130},
    {1e20, -10, -1e20, 130, 17}, {1e20, -1e20, 17, -10, 130}, {1e20, 17, 130, -1e20, -10},
};

TEST(Units, SumorderOrderings) {
    const std::vector<double> x87_64 = {136, 137, 136, 139, 137, 134};
    const std::vector<double> at_53_bits = {0, 17, 120, 147, 137, -10};
    for (std::size_t k = 0; k < orderings.size(); ++k) {
        SCOPED_TRACE("ordering " + std::to_string(k + 1));
        EXPECT_EQ(sum_as("given/x87-64/recursive", orderings[k]), x87_64[k]);
        EXPECT_EQ(sum_as("given/x87-53/recursive", orderings[k]), at_53_bits[k]);
        EXPECT_EQ(sum_as("given/xmm/recursive", orderings[k]), at_53_bits[k]);
        // Stored after every step, the 64-bit sum is rounded to 53 bits anyway.
        EXPECT_EQ(sum_as("given/x87-64-spill/recursive", orderings[k]), at_53_bits[k]);
    }
}

TEST(Units, PrecisionControlAndMxcsrArePutBack) {
    const std::uint16_t before = fp_state::control_word();
    const std::uint32_t mxcsr = xmm::store_mxcsr();
    sum_as("given/x87-24/recursive", orderings[0]);
    sum_as("given/x87-64-spill/recursive", orderings[0]);
    sum_as("given/xmm-ftz/neumaier", orderings[0]);
    EXPECT_EQ(fp_state::control_word(), before);
    EXPECT_EQ(xmm::store_mxcsr() & ~0x3Fu, mxcsr & ~0x3Fu);  // the flags aside
}

struct sum_case {
    std::string config;
    std::vector<double> values;
    std::uint64_t sum;
    const char* emulator_differs = nullptr;
};

void PrintTo(const sum_case& c, std::ostream* os) { *os << c.config; }

class Sums : public testing::TestWithParam<sum_case> {};

TEST_P(Sums, GiveExactBits) {
    const sum_case& c = GetParam();
    if (c.emulator_differs != nullptr && emulated_cpu::is_tcg()) GTEST_SKIP() << c.emulator_differs;
    EXPECT_EQ(of(sum_as(c.config, c.values)), c.sum);
}

constexpr const char* qemu_24_bits = "QEMU rounds a binary64 operand to 24 bits as it loads it";

// clang-format off
INSTANTIATE_TEST_SUITE_P(Methods, Sums, testing::Values(
    // 1 + 2^-24 rounds to even at 24 bits. The 64-bit register keeps 1 +
    // 2^-53 + 2^-62 and rounds it up once at the end; stored after each
    // step, 1 + 2^-53 is a tie that goes to even, and 2^-62 is lost after it.
    sum_case{"given/x87-24/recursive", {1.0, 0x1p-24, 0x1p-60}, one, qemu_24_bits},
    sum_case{"given/x87-64/recursive", {1.0, 0x1p-53, 0x1p-62}, 0x3FF0000000000001},
    sum_case{"given/x87-64-spill/recursive", {1.0, 0x1p-53, 0x1p-62}, one},
    // binary32: 0.1 enters rounded, 2^24 + 1 is a tie.
    sum_case{"given/float/recursive", {0.1}, 0x3FB99999A0000000},
    sum_case{"given/float/recursive", {0x1p24, 1.0}, 0x4170000000000000},
    sum_case{"given/float/kahan", {0x1p24, 1.0, 1.0}, 0x4170000020000000},
    // Kahan loses the 2s next to 1e100; Neumaier keeps them.
    sum_case{"given/xmm/kahan", {1.0, 1e100, 1.0, -1e100}, plus_zero},
    sum_case{"given/xmm/neumaier", {1.0, 1e100, 1.0, -1e100}, two},
    sum_case{"given/xmm/recursive", {1.0, 1e100, 1.0, -1e100}, plus_zero},
    // In two lanes 1e20 and -1e20 share one and cancel; in four each has a
    // lane of its own, and the small values are lost when the lanes meet.
    sum_case{"given/xmm/lanes:2", {1e20, 17, -1e20, 3}, 0x4034000000000000},
    sum_case{"given/xmm/lanes:4", {1e20, 17, -1e20, 3}, plus_zero},
    sum_case{"given/xmm/pairwise", {-0.0, -0.0}, plus_zero},
    // 9 elements: eight lanes whose tree loses the small values, then the
    // ninth added alone.
    sum_case{"given/xmm/pairwise", {1e20, 1, 1, 1, -1e20, 1, 1, 1, 5}, 0x4014000000000000},
    // Flush to zero: subnormal operands read as 0, and a result below the
    // smallest normal becomes 0, where gradual underflow keeps both.
    sum_case{"given/xmm-ftz/recursive", {0x1p-1030, 0x1p-1030}, plus_zero},
    sum_case{"given/xmm/recursive", {0x1p-1030, 0x1p-1030}, 0x0000200000000000},
    sum_case{"given/xmm-ftz/recursive", {0x1.8p-1022, -0x1p-1022}, plus_zero},
    sum_case{"given/xmm-ftz/kahan", {0x1p-1020, 0x1p-1030}, 0x0030000000000000},
    sum_case{"given/float-ftz/recursive", {0x1p-127, 0x1p-127}, plus_zero},
    sum_case{"given/float/recursive", {0x1p-127, 0x1p-127}, 0x3810000000000000},
    // The compilers' vectorised loops, each value checked against the loop
    // Debian's GCC 12 or Clang 14 builds. GCC adds an odd element after the
    // fold, where lanes:2 gives it a lane (and loses the 3 to 1e20).
    sum_case{"given/xmm/gcc-sse2", {1e20, -1e20, 3}, 0x4008000000000000},
    // Four lanes fold upper half first, (s3 + s1) + (s2 + s0): 1e20 meets
    // -1e20 before either meets a small value.
    sum_case{"given/xmm/gcc-avx2", {1e20, 7, -1e20, 5, 3}, 0x402E000000000000},
    // Twelve elements: eight in the register, then four more vectorised in
    // half of it, where they meet each other before the folded sum.
    sum_case{"given/xmm/gcc-avx512", {1e20, 0, 0, 0, -1e20, 0, 0, 0, 1e20, 5, -1e20, 7},
             0x4028000000000000},
    // Clang's reassociated SSE2 body adds x[8] + x[4] first; over a known
    // aligned array each lane adds in order and loses the 3.
    sum_case{"given/xmm/clang-sse2", {3, 0, 0, 0, 1e20, 0, 0, 0, -1e20, 0, 0, 0, 0, 0, 0, 0},
             0x4008000000000000},
    sum_case{"given/xmm/clang-sse2-aligned",
             {3, 0, 0, 0, 1e20, 0, 0, 0, -1e20, 0, 0, 0, 0, 0, 0, 0}, plus_zero},
    // Four registers end as (A + C) + (B + D).
    sum_case{"given/xmm/clang-avx2", {1e20, 0, 0, 0, 5, 0, 0, 0, -1e20, 0, 0, 0, 7, 0, 0, 0},
             0x4028000000000000},
    sum_case{"given/xmm/clang-avx512",
             {1e20, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0,
              -1e20, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0}, 0x4028000000000000},
    // The libraries' reductions, each value checked against the library.
    // std::reduce adds 1e20 + -1e20 within a block of four, before 3 and 5.
    sum_case{"given/xmm/std-reduce", {1e20, -1e20, 3, 5, 7}, 0x402E000000000000},
    sum_case{"given/xmm/recursive", {3, 5, 1e20, -1e20, 7}, 0x401C000000000000},
    sum_case{"given/xmm/std-reduce", {3, 5, 1e20, -1e20, 7}, 0x402E000000000000},
    // einsum: 1e20 and -1e20 in one lane meet in the pairs of a step of
    // eight; the tail's second lane is filled with +0, which -0 + +0 makes +0.
    sum_case{"given/xmm/einsum", {1e20, 3, -1e20, 0, 0, 0, 0, 0, 5}, 0x4020000000000000},
    sum_case{"given/xmm/einsum", {-0.0, -0.0, -0.0}, plus_zero},
    // Java takes the compensation off at the end: 2^56 + 64, where Kahan's
    // sum keeps 2^56 + 48 (the exact sum is 2^56 + 55).
    sum_case{"given/xmm/java-sum", {55, 0x1p56}, 0x4370000000000004},
    sum_case{"given/xmm/kahan", {55, 0x1p56}, 0x4370000000000003},
    // Overflowed one way, Java gives the plain sum's infinity where Kahan's
    // sum meets inf - inf (SSE's default NaN).
    sum_case{"given/xmm/java-sum", {1e308, 1e308, -1.0}, 0x7FF0000000000000},
    sum_case{"given/xmm/kahan", {1e308, 1e308, -1.0}, 0xFFF8000000000000},
    // Eigen: packets from the first aligned value, then the values before
    // and after them; a vector too short for a packet starts from its first
    // value, so -0 stays -0.
    sum_case{"given/xmm/eigen-sse2", {1e20, 3, -1e20, 5}, 0x4020000000000000},
    sum_case{"given/xmm/eigen-sse2:1", {1e20, 3, -1e20, 5}, 0x4014000000000000},
    sum_case{"given/xmm/eigen-sse2", {-0.0}, 0x8000000000000000},
    // Threads: OpenMP's two chunks {1e20, 3} {-1e20, 5} each lose their
    // small value; four threads keep the 5, added after 1e20 meets -1e20.
    sum_case{"given/xmm/openmp:2", {1e20, 3, -1e20, 5}, plus_zero},
    sum_case{"given/xmm/openmp:4", {1e20, 3, -1e20, 5}, 0x4014000000000000},
    // Java's parallel sum joins leaves {x0} and {{x1} {x2}} with compensated
    // additions, and misses the rounding the sequential sum gets right.
    sum_case{"given/xmm/java-parallel:1", {0x1.cp+58, 33, -0x1.cp+59}, 0xC39C000000000000},
    sum_case{"given/xmm/java-sum", {0x1.cp+58, 33, -0x1.cp+59}, 0xC39BFFFFFFFFFFFF},
    // OpenBLAS's ddot folds its four registers as (r1 + r0) + (r3 + r2):
    // 3 in r1 and 5 in r3 are lost beside 1e20 and -1e20; beside each
    // other they are kept. Its sum starts at +0, so -0s sum to +0.
    sum_case{"given/xmm/openblas-dot:2",
             {1e20, 0, 0, 0, 3, 0, 0, 0, -1e20, 0, 0, 0, 5, 0, 0, 0}, plus_zero},
    sum_case{"given/xmm/openblas-dot:2",
             {1e20, 0, 0, 0, -1e20, 0, 0, 0, 3, 0, 0, 0, 5, 0, 0, 0}, 0x4020000000000000},
    sum_case{"given/xmm/openblas-dot:2", {-0.0, -0.0, -0.0}, plus_zero},
    // Below 32 values the AVX-512 loop is not vectorised at all.
    sum_case{"given/xmm/clang-avx512",
             {1e20, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0,
              -1e20, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0}, 0x401C000000000000}),
    [](const testing::TestParamInfo<sum_case>& param) { return "case" + std::to_string(param.index); });
// clang-format on

}  // namespace
