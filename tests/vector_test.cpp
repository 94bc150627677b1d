// The kernels against vectors computed by the MPFR model, on every target,
// MPFR or not.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "arith/sum.h"
#include "emulated_cpu.h"
#include "fp_state.h"

// Each entry is one line of words separated by spaces: the unit, the precision in bits if the unit
// is fpu, the rounding, the expected sum in hex, the count, then that many elements in hex.
extern const char* const kernel_vectors[];
extern const std::size_t kernel_vector_count;

namespace {

// The x87 control word and MXCSR encode rounding alike, so one value serves both after shifting.
// An unknown name fails the test but goes on as nearest.
unsigned rounding_field(const std::string& name) {
    if (name == "nearest") return 0;
    if (name == "down") return 1;
    if (name == "up") return 2;
    if (name == "toward_zero") return 3;
    ADD_FAILURE() << "unknown rounding " << name;
    return 0;
}

// The encoding 1 is reserved. Widths other than 24 and 53 are taken as 64.
unsigned precision_field(unsigned bits) { return bits == 24 ? 0 : bits == 53 ? 2 : 3; }

// A missing word makes stoull throw, so a truncated line cannot pass as zeros.
std::uint64_t hex(std::istream& in) {
    std::string word;
    in >> word;
    return std::stoull(word, nullptr, 16);
}

// The vectors of the modes that `wanted` accepts, run through the kernels:
// how many of each mode were compared, and how many differed.
struct comparison {
    std::map<std::string, int> compared;
    int mismatches = 0;
};

template <typename Wanted>
comparison compare_vectors(Wanted wanted) {
    const fp_state::guard guard;
    comparison result;
    for (std::size_t v = 0; v < kernel_vector_count; ++v) {
        const std::string line = kernel_vectors[v];
        std::istringstream in(line);
        std::string unit, rounding;
        // Stays at 53 for lines of the other unit, which carry no precision, and so ends up in
        // their mode name too.
        unsigned bits = 53;
        in >> unit;
        if (unit == "fpu") in >> bits;
        in >> rounding;
        const std::uint64_t expected = hex(in);
        std::size_t count = 0;
        in >> count;
        std::vector<double> run;
        for (std::size_t i = 0; i < count; ++i) run.push_back(std::bit_cast<double>(hex(in)));
        EXPECT_EQ(run.size(), count) << line;
        if (run.size() != count || !wanted(unit, bits)) continue;

        const unsigned rc = rounding_field(rounding);
        const auto n = static_cast<std::int32_t>(count);
        double got;
        if (unit == "fpu") {
            // The low six bits mask the x87 exceptions. For 53 bits rounding up this gives 0x003F
            // + 0x0200 + 0x0800 = 0x0A3F.
            fp_state::set_control_word(
                static_cast<std::uint16_t>(0x003F | precision_field(bits) << 8 | rc << 10));
            got = sum_fpu(run.data(), n);
        } else {
            fp_state::set_mxcsr(0x1F80u | rc << 13);
            got = sum_xmm(run.data(), n);
        }
        // Put back before the string and stream work below, so that only the kernel call runs
        // under the vector's settings.
        fp_state::set_control_word(fp_state::program_control_word);
        fp_state::set_mxcsr(fp_state::program_mxcsr);

        std::string mode = unit;
        mode += ' ';
        mode += std::to_string(bits);
        mode += ' ';
        mode += rounding;
        ++result.compared[mode];
        const std::uint64_t actual = std::bit_cast<std::uint64_t>(got);
        // The count rises on each mismatch, but only the first 20 are printed.
        if (actual != expected && result.mismatches++ < 20) {
            ADD_FAILURE() << "got " << std::hex << actual << " for: " << line;
        }
    }
    return result;
}

// Splits the vectors between the two tests: one takes what this accepts, the other the rest, so
// skipping 24 bits under emulation leaves the other modes tested.
bool x87_at_24_bits(const std::string& unit, unsigned bits) { return unit == "fpu" && bits == 24; }

TEST(Vectors, KernelsMatchTheModel) {
    const comparison result = compare_vectors(
        [](const std::string& unit, unsigned bits) { return !x87_at_24_bits(unit, bits); });
    EXPECT_EQ(result.mismatches, 0);
    // A shortened or empty table would otherwise pass with no mismatches. The next check likewise
    // catches a mode that has dropped out.
    EXPECT_GE(kernel_vector_count, 4800u);
    EXPECT_EQ(result.compared.size(), 12u);  // x87 at 53 and 64 bits and SSE2, 4 roundings each
}

TEST(Vectors, X87At24BitsMatchesTheModel) {
    if (emulated_cpu::is_tcg()) {
        GTEST_SKIP() << "QEMU's x87 rounds a binary64 operand to 24 bits as it loads it when "
                        "the precision is 24 bits; the hardware loads it exactly";
    }
    const comparison result = compare_vectors(x87_at_24_bits);
    EXPECT_EQ(result.mismatches, 0);
    EXPECT_EQ(result.compared.size(), 4u);
}

}  // namespace
