// The kernels against vectors computed by the MPFR model, on every target,
// MPFR or not.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fp_state.h"
#include "sum.h"

extern const char* const kernel_vectors[];
extern const std::size_t kernel_vector_count;

namespace {

unsigned rounding_field(const std::string& name) {
    if (name == "nearest") return 0;
    if (name == "down") return 1;
    if (name == "up") return 2;
    if (name == "toward_zero") return 3;
    ADD_FAILURE() << "unknown rounding " << name;
    return 0;
}

unsigned precision_field(unsigned bits) { return bits == 24 ? 0 : bits == 53 ? 2 : 3; }

std::uint64_t hex(std::istream& in) {
    std::string word;
    in >> word;
    return std::stoull(word, nullptr, 16);
}

TEST(Vectors, KernelsMatchTheModel) {
    const fp_state::guard guard;
    // QEMU rounds a binary64 operand to 24 bits as it loads it when the x87
    // precision is 24 bits; the hardware loads it exactly.
    const bool skip_x87_24_bits = std::getenv("SUMORDER_EMULATOR") != nullptr;
    std::map<std::string, int> compared;
    int mismatches = 0;
    for (std::size_t v = 0; v < kernel_vector_count; ++v) {
        const std::string line = kernel_vectors[v];
        std::istringstream in(line);
        std::string unit, rounding;
        unsigned bits = 53;
        in >> unit;
        if (unit == "fpu") in >> bits;
        in >> rounding;
        const std::uint64_t expected = hex(in);
        std::size_t count = 0;
        in >> count;
        std::vector<double> run;
        for (std::size_t i = 0; i < count; ++i) run.push_back(std::bit_cast<double>(hex(in)));
        ASSERT_EQ(run.size(), count) << line;
        if (unit == "fpu" && bits == 24 && skip_x87_24_bits) continue;

        const unsigned rc = rounding_field(rounding);
        const auto n = static_cast<std::int32_t>(count);
        double got;
        if (unit == "fpu") {
            fp_state::set_control_word(
                static_cast<std::uint16_t>(0x003F | precision_field(bits) << 8 | rc << 10));
            got = sum_fpu(run.data(), n);
        } else {
            fp_state::set_mxcsr(0x1F80u | rc << 13);
            got = sum_xmm(run.data(), n);
        }
        fp_state::set_control_word(fp_state::program_control_word);
        fp_state::set_mxcsr(fp_state::program_mxcsr);

        std::string mode = unit;
        mode += ' ';
        mode += std::to_string(bits);
        mode += ' ';
        mode += rounding;
        ++compared[mode];
        const std::uint64_t actual = std::bit_cast<std::uint64_t>(got);
        if (actual != expected && mismatches++ < 20) {
            ADD_FAILURE() << "got " << std::hex << actual << " for: " << line;
        }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GE(kernel_vector_count, 4800u);
    EXPECT_GE(compared.size(), skip_x87_24_bits ? 12u : 16u);
}

}  // namespace
