// The real kernels against the MPFR model on generated runs, in every x87
// precision and rounding mode and every SSE2 rounding mode, bit for bit.
//
// SUMORDER_DIFFERENTIAL_RUNS sets how many runs (default 200000) and
// SUMORDER_DIFFERENTIAL_SEED where the generator starts.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "arith/sum.h"
#include "fp_state.h"
#include "kernel_model.h"
#include "run_generator.h"

namespace {

using model::precision;
using model::rounding;

constexpr rounding roundings[] = {rounding::nearest, rounding::down, rounding::up,
                                  rounding::toward_zero};
constexpr precision precisions[] = {precision::bits24, precision::bits53, precision::bits64};
// Runs parallel to roundings: the test indexes both with the same m, so an entry added or moved in
// one has to be added or moved in the other.
constexpr const char* rounding_names[] = {"nearest", "down", "up", "toward_zero"};

// Base 0 takes decimal, 0x hexadecimal or leading-0 octal text. The fallback serves only an unset
// variable; text that does not start with a number reads as 0.
std::uint64_t setting(const char* name, std::uint64_t fallback) {
    const char* text = std::getenv(name);
    return text != nullptr ? std::strtoull(text, nullptr, 0) : fallback;
}

struct tally {
    long compared = 0;
    long mismatched = 0;
};

// Prints bit patterns rather than decimals, so that -0.0, NaN payloads and last-bit differences
// stay visible: 1.0 becomes " 3ff0000000000000".
std::string describe(const std::vector<double>& run) {
    std::string text;
    char hex[20];
    for (const double value : run) {
        std::snprintf(hex, sizeof hex, " %016llx",
                      static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(value)));
        text += hex;
    }
    return text;
}

// Runs a kernel with the unit's control register set for it, and the
// program's state back at once, so that no other arithmetic sees the mode.
template <typename Kernel>
double under(std::uint16_t control_word, std::uint32_t mxcsr, Kernel kernel) {
    // Both registers are set on each call; the caller passes the program's own value for the unit
    // that is not under test.
    fp_state::set_control_word(control_word);
    fp_state::set_mxcsr(mxcsr);
    const double result = kernel();
    fp_state::set_control_word(fp_state::program_control_word);
    fp_state::set_mxcsr(fp_state::program_mxcsr);
    return result;
}

TEST(Differential, KernelsMatchTheModelBitForBit) {
    const fp_state::guard guard;
    // The generator and the model run outside under(), so they need the program's state from the
    // first run on; under() returns to it after each kernel.
    fp_state::set_control_word(fp_state::program_control_word);
    fp_state::set_mxcsr(fp_state::program_mxcsr);

    const auto runs = static_cast<long>(setting("SUMORDER_DIFFERENTIAL_RUNS", 200000));
    model::run_generator generator(setting("SUMORDER_DIFFERENTIAL_SEED", 1));
    // One entry per label: 4 roundings times 3 precisions for sum_fpu, plus 4 for sum_xmm, makes
    // 16.
    std::map<std::string, tally> tallies;
    int reported = 0;

    auto check = [&](const std::string& mode, const std::vector<double>& run, double expected,
                     double got) {
        tally& t = tallies[mode];
        ++t.compared;
        // Comparing as doubles would let +0 pass for -0 and would fail two identical NaNs.
        if (std::bit_cast<std::uint64_t>(expected) == std::bit_cast<std::uint64_t>(got)) return;
        ++t.mismatched;
        // The count is shared by all modes, so only the first 20 mismatches are written out with
        // their runs. Later ones show only in the tallies, but the test has failed by then.
        if (reported++ < 20) {
            ADD_FAILURE() << mode << ": model " << std::hex
                          << std::bit_cast<std::uint64_t>(expected) << ", kernel "
                          << std::bit_cast<std::uint64_t>(got) << ", run" << describe(run);
        }
    };

    for (long r = 0; r < runs; ++r) {
        const std::vector<double> run = generator.next();
        const auto count = static_cast<std::int32_t>(run.size());
        for (std::size_t m = 0; m < std::size(roundings); ++m) {
            const rounding mode = roundings[m];
            for (const precision width : precisions) {
                const double expected = model::sum_fpu(run, width, mode);
                const double got =
                    under(model::x87_control_word(width, mode), fp_state::program_mxcsr,
                          [&] { return sum_fpu(run.data(), count); });
                check("sum_fpu pc" + std::to_string(static_cast<unsigned>(width)) + " " +
                          rounding_names[m],
                      run, expected, got);
            }
            // Outside the precision loop, because MXCSR has rounding control but no precision
            // control.
            const double expected = model::sum_xmm(run, mode);
            const double got = under(fp_state::program_control_word, model::mxcsr(mode),
                                     [&] { return sum_xmm(run.data(), count); });
            check(std::string("sum_xmm ") + rounding_names[m], run, expected, got);
        }
    }

    // Printed on success too, which shows how many comparisons each mode really had.
    for (const auto& [mode, t] : tallies) {
        std::printf("%-26s %8ld compared %6ld mismatched\n", mode.c_str(), t.compared,
                    t.mismatched);
    }
}

}  // namespace
