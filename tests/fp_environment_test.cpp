// The start-up step: the new control word as pure logic, then the step
// itself run under forced start words.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "arith/fp_environment.h"
#include "arith/x87_control_word.h"
#include "fp_state.h"

namespace {

struct word_case {
    std::uint16_t start;
    std::optional<std::uint16_t> loaded;  // nothing when the step loads nothing
};

void PrintTo(const word_case& c, std::ostream* os) { *os << std::hex << "0x" << c.start; }

// clang-format off
const word_case word_cases[] = {
    {0x027F, std::nullopt},  // already 53 bits: nothing to load
    {0x037F, 0x023F},        // FNINIT's word: 64 bits
    {0x007F, 0x023F},        // 24 bits
    {0x017F, 0x023F},        // reserved precision encoding
    {0x0F7F, 0x0E3F},        // toward zero: rounding kept
    {0x077F, 0x063F},        // toward minus infinity
    {0x0B7F, 0x0A3F},        // toward plus infinity
    {0x0372, 0x0232},        // invalid and zero-divide unmasked: masks kept
    {0x137F, 0x123F},        // affine infinity control kept
    {0xE3FF, 0x023F},        // every reserved bit set: all cleared
    {0xE2C0, std::nullopt},  // 53 bits with reserved bits: nothing loaded
};
// clang-format on

class NewControlWord : public testing::TestWithParam<word_case> {};

TEST_P(NewControlWord, SetsOnlyPrecision) {
    EXPECT_EQ(x87::control_word_for_53_bits(GetParam().start), GetParam().loaded);
}

INSTANTIATE_TEST_SUITE_P(StartWords, NewControlWord, testing::ValuesIn(word_cases));

// A CPU reads reserved bit 6 back as 1 whatever was loaded; an emulator may
// not, so words compare without the reserved bits.
std::uint16_t meaningful(std::uint16_t word) {
    return static_cast<std::uint16_t>(word & ~x87::reserved_bits);
}

class InitFpEnvironment : public testing::TestWithParam<word_case> {
protected:
    fp_state::guard guard_;
};

TEST_P(InitFpEnvironment, LoadsWordClearsFlagsKeepsMxcsr) {
    const word_case& c = GetParam();
    // Every MXCSR field set (FZ, DAZ, rounding toward zero, sticky flags)
    // must survive untouched.
    const std::uint32_t mxcsr = 0xFFFF;
    fp_state::set_mxcsr(mxcsr);
    fp_state::set_control_word(c.start);
    const std::uint16_t start_read_back = fp_state::control_word();
    // Flags as earlier arithmetic could have left them: SF, and every masked
    // exception. The CPU derives ES from the flags; an unmasked flag would
    // make ES pending, and the step's FSTCW would deliver it, as it should.
    const auto left_over = static_cast<std::uint16_t>(0x0040 | (c.start & 0x003F));
    fp_state::raise_x87_status_bits(left_over);
    ASSERT_EQ(fp_state::status_word() & fp_state::x87_exception_state, left_over);

    init_fp_environment();

    const std::uint16_t expected = c.loaded ? *c.loaded : start_read_back;
    EXPECT_EQ(meaningful(fp_state::control_word()), meaningful(expected));
    EXPECT_EQ(fp_state::status_word() & fp_state::x87_exception_state, 0);
    EXPECT_EQ(fp_state::mxcsr(), mxcsr);
}

INSTANTIATE_TEST_SUITE_P(StartWords, InitFpEnvironment, testing::ValuesIn(word_cases));

}  // namespace
