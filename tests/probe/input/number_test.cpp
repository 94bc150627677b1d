// One number of text input: its value, and whether the text was exact.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "bits.h"
#include "input/number.h"
#include "input/number_fast.h"

namespace {

using namespace bits;
using probe::number_status;

// Rows of text drive two parameterised tests of the number parser. Each row pairs a text with the
// status, value bits, exactness and underflow expected of it, and three tables supply the rows:
// decimal, hexadecimal and special, and texts to refuse. The first test holds parse_number to the
// row. The second takes only the text from the row and holds the prefix parser and its fast
// counterpart to each other, so a row added to a table is run through both tests.
struct number_case {
    std::string text;
    number_status status;
    // The bit pattern of the binary64 result. For 137 it is 0x4061200000000000: the exponent field
    // 0x406 is 1030, less the bias 1023 gives 7, and the fraction 0x12/256 makes 1.0703125 * 2^7 =
    // 137.
    std::uint64_t value;
    bool exact;
    // Set only where a nonzero text comes out as zero: 1e-400 has it, while 5e-324 is merely
    // inexact, since it rounds to the smallest subnormal. The default lets the other rows leave it
    // out.
    bool underflowed = false;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// number_case. Without it a failure would show the raw bytes of the row.
void PrintTo(const number_case& c, std::ostream* os) { *os << "'" << c.text << "'"; }

class ParseNumber : public testing::TestWithParam<number_case> {};

TEST_P(ParseNumber, ValueAndExactness) {
    const number_case& c = GetParam();
    const probe::number n = probe::parse_number(c.text);
    ASSERT_EQ(n.status, c.status);
    // Rows with another status carry 0 and false only to fill the fields, so nothing past the
    // status is compared for them.
    if (c.status != number_status::ok) return;
    // Compared as bits, because == on doubles would take -0 for 0 and would fail a NaN against
    // itself.
    EXPECT_EQ(of(n.value), c.value);
    EXPECT_EQ(n.exact, c.exact);
    EXPECT_EQ(n.underflowed, c.underflowed);
}

// The reader's inline lane reads every text, whole or as a prefix, to the
// same number and length as the full parser.
TEST_P(ParseNumber, InlineLaneAgrees) {
    const std::string& text = GetParam().text;
    // The suffixes make both parsers find the end of the number themselves. An appended x can also
    // change how the text begins to read: "-0" becomes "-0x", a hexadecimal prefix with no digits
    // after it.
    for (const std::string& t : {text, text + "\n", text + "x"}) {
        std::size_t full_length = 0;
        std::size_t fast_length = 0;
        const probe::number full = probe::parse_number_prefix(t, full_length);
        const probe::number fast = probe::parse_number_prefix_fast(t, fast_length);
        ASSERT_EQ(fast.status, full.status) << t;
        // With no number there is no length or value to compare. A too_large text does go on, so
        // both parsers must also agree on its length and on the value they leave.
        if (full.status == number_status::not_a_number) continue;
        EXPECT_EQ(fast_length, full_length) << t;
        EXPECT_EQ(of(fast.value), of(full.value)) << t;
        EXPECT_EQ(fast.exact, full.exact) << t;
        EXPECT_EQ(fast.underflowed, full.underflowed) << t;
        // The three parts below are compared even where known is false, so both parsers must leave
        // the same contents in them then too.
        EXPECT_EQ(fast.written.known, full.written.known) << t;
        EXPECT_EQ(fast.written.negative, full.written.negative) << t;
        EXPECT_EQ(fast.written.significand, full.written.significand) << t;
        EXPECT_EQ(fast.written.exponent, full.written.exponent) << t;
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Decimal, ParseNumber, testing::Values(
    number_case{"137", number_status::ok, 0x4061200000000000, true},
    number_case{"+17", number_status::ok, seventeen, true},
    number_case{"-10", number_status::ok, minus_ten, true},
    number_case{"1e20", number_status::ok, e20, true},
    number_case{"100000000000000000000", number_status::ok, e20, true},
    number_case{"1e23", number_status::ok, 0x44B52D02C7E14AF6, false},
    number_case{"0.5", number_status::ok, 0x3FE0000000000000, true},
    number_case{".5e1", number_status::ok, 0x4014000000000000, true},
    number_case{"0.1", number_status::ok, 0x3FB999999999999A, false},
    number_case{"0.0", number_status::ok, plus_zero, true},
    number_case{"-0", number_status::ok, minus_zero, true},
    number_case{"0e999999999999", number_status::ok, plus_zero, true},
    number_case{".0e-204", number_status::ok, plus_zero, true},
    number_case{"9007199254740993", number_status::ok, 0x4340000000000000, false},  // 2^53 + 1
    number_case{"9007199254740992", number_status::ok, 0x4340000000000000, true},
    number_case{"0.000244140625", number_status::ok, 0x3F30000000000000, true},  // 2^-12
    // Text and value end at the same binary place, 2^-1, yet differ.
    number_case{"2251799813685248.3", number_status::ok, 0x4320000000000001, false},
    // The smallest subnormal, written out: 751 significant digits.
    number_case{"4.940656458412465441765687928682213723650598026143247644255856825006755072702087518652998363616359923797965646954457177309266567103559397963987747960107818781263007131903114045278458171678489821036887186360569987307230500063874091535649843873124733972731696151400317153853980741262385655911710266585566867681870395603106249319452715914924553293054565444011274801297099995419319894090804165633245247571478690147267801593552386115501348035264934720193790268107107491703332226844753335720832431936092382893458368060106011506169809753078342277318329247904982524730776375927247874656084778203734469699533647017972677717585125660551199131504891101451037862738167250955837389733598993664809941164205702637090279242767544565229087538682506419718265533447265625e-324",
                number_status::ok, min_subnormal, true},
    number_case{"5e-324", number_status::ok, min_subnormal, false},
    number_case{"1e-400", number_status::ok, plus_zero, false, true},
    number_case{"-1e-400", number_status::ok, minus_zero, false, true},
    number_case{"1e400", number_status::too_large, 0, false},
    number_case{"-1.8e308", number_status::too_large, 0, false},
    number_case{"1.7976931348623157e308", number_status::ok, max_finite, false},
    // Prices and measurements, which the inline lane converts by one quotient.
    number_case{"123.45", number_status::ok, 0x405EDCCCCCCCCCCD, false},
    number_case{"-2.50", number_status::ok, 0xC004000000000000, true},
    number_case{"5.", number_status::ok, 0x4014000000000000, true},
    number_case{"-.5", number_status::ok, 0xBFE0000000000000, true},
    number_case{"0.0000000000000000000001", number_status::ok, 0x3B5E392010175EE6, false},  // 1e-22
    number_case{"12345678901234567890", number_status::ok, 0x43E56A95319D63E1, false}),  // 20 digits
    [](const testing::TestParamInfo<number_case>& param) { return "case" + std::to_string(param.index); });

// Rounding at the edges of the format. 0x1.00000000000008p0 is 1 + 2^-53, halfway between 1 and
// the next double, 1 + 2^-52, and goes to the even 1. 0x1p-1075 is half the smallest subnormal, a
// tie again, and goes to zero, so it counts as underflow as well as inexact.
INSTANTIATE_TEST_SUITE_P(HexAndSpecial, ParseNumber, testing::Values(
    number_case{"0x1.8p+3", number_status::ok, 0x4028000000000000, true},
    number_case{"-0X1P-1074", number_status::ok, 0x8000000000000001, true},
    number_case{"0x1.0000000000000001p0", number_status::ok, one, false},
    number_case{"0x1.00000000000008p0", number_status::ok, one, false},  // a tie, to even
    number_case{"0x10p0", number_status::ok, 0x4030000000000000, true},
    number_case{"0x1p-1075", number_status::ok, plus_zero, false, true},
    number_case{"0x1p1024", number_status::too_large, 0, false},
    number_case{"inf", number_status::ok, plus_inf, true},
    number_case{"-Infinity", number_status::ok, minus_inf, true},
    number_case{"NaN", number_status::ok, 0x7FF8000000000000, true}),
    [](const testing::TestParamInfo<number_case>& param) { return "case" + std::to_string(param.index); });

// Here the number must take up the whole text: "1e5x" begins like one and is refused for what
// follows. The prefix test asks only that the two parsers agree on these rows, not that they
// refuse them. Tests are named by position, since a GoogleTest name can't hold characters such as
// '.' or '-'; a row put in the middle renames those after it.
INSTANTIATE_TEST_SUITE_P(NotNumbers, ParseNumber, testing::Values(
    number_case{"", number_status::not_a_number, 0, false},
    number_case{"-", number_status::not_a_number, 0, false},
    number_case{".", number_status::not_a_number, 0, false},
    number_case{"-.", number_status::not_a_number, 0, false},
    number_case{"-x", number_status::not_a_number, 0, false},
    number_case{"abc", number_status::not_a_number, 0, false},
    number_case{"1e5x", number_status::not_a_number, 0, false},
    number_case{"1..2", number_status::not_a_number, 0, false},
    number_case{"1e", number_status::not_a_number, 0, false},
    number_case{"0x", number_status::not_a_number, 0, false},
    number_case{"0xg", number_status::not_a_number, 0, false},
    number_case{"--1", number_status::not_a_number, 0, false},
    number_case{"nan(1)", number_status::not_a_number, 0, false},
    number_case{"infinit", number_status::not_a_number, 0, false}),
    [](const testing::TestParamInfo<number_case>& param) { return "case" + std::to_string(param.index); });
// clang-format on

}  // namespace
