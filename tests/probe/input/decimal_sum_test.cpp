// The exact sum of the numbers as written, against sums worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "input/decimal_sum.h"

namespace {

using probe::decimal_sum;

// A row of the table below: its numbers go into a fresh sum in order, and the result is checked
// both as text and as a double. An empty `sum` marks numbers for which no exact sum is given; such
// a row leaves `rounded` unused and must yield a reason instead.
struct decimal_case {
    const char* name;
    std::vector<std::string> numbers;
    std::string sum;  // empty when there is none
    double rounded = 0;
};

std::string repeated(char c, std::size_t n) { return std::string(n, c); }

TEST(DecimalSum, ExactAsWritten) {
    // The bytes of U+2212 stand in a literal of their own because a hex escape takes every hex
    // digit that follows, so \x92 directly before 2.5 would swallow the 2. In the borrow row 1 -
    // 1e-21 leaves 21 nines, which round to 1.0 as a double. In the binary64 row the text is still
    // 2e308 although the double overflows to infinity.
    const decimal_case cases[] = {
        {"prices", {"19.99", "5.01", "0.1"}, "25.1", 25.1},
        {"cancels to zero", {"0.1", "0.2", "-0.3"}, "0", 0},
        {"negative", {"-5.5", "2.25"}, "-3.25", -3.25},
        {"typeset minus",
         {"\xE2\x88\x92"
          "2.5",
          "+1"},
         "-1.5",
         -1.5},
        {"exponents", {"1.5E+3", "2e-2", ".5", "7."}, "1507.52", 1507.52},
        {"a borrow through every digit",
         {"1", "-0.000000000000000000001"},
         "0." + repeated('9', 21),
         1.0},
        {"more digits than a chunk", {"0.1000000000000000000000000000001", "-0.1"}, "1e-31", 1e-31},
        {"twenty nines, twice",
         {"99999999999999999999", "99999999999999999999"},
         "199999999999999999998",
         199999999999999999998.0},
        {"far apart",
         {"1e300", "1e-300"},
         "1" + repeated('0', 300) + "." + repeated('0', 299) + "1",
         1e300},
        {"past binary64", {"1e308", "1e308"}, "2e308", HUGE_VAL},
        {"too far apart", {"1e300", "1e-3000"}, ""},
        {"infinity", {"1.5", "inf"}, ""},
        {"hexadecimal", {"0.1", "0x1p-3"}, ""},
    };
    for (const decimal_case& c : cases) {
        SCOPED_TRACE(c.name);
        decimal_sum sum;
        // A number that cannot be summed does not stop the loop; the failure shows afterwards,
        // through result() and missing_reason().
        for (const std::string& number : c.numbers) sum.add(number);
        const auto result = sum.result();
        if (c.sum.empty()) {
            // The streamed text is evaluated on failure alone, which is when `result` holds a
            // value, so the dereference is valid.
            EXPECT_FALSE(result) << result->text;
            EXPECT_FALSE(sum.missing_reason().empty());
            continue;
        }
        // ASSERT, not EXPECT, because the lines below dereference `result`.
        ASSERT_TRUE(result) << sum.missing_reason();
        EXPECT_EQ(result->text, c.sum);
        // Compared exactly, without a tolerance: the double has to be the correctly rounded one,
        // and an infinite HUGE_VAL equals itself.
        EXPECT_EQ(result->rounded, c.rounded);
    }
}

TEST(DecimalSum, ReasonNamesTheNumber) {
    decimal_sum sum;
    // Both '-inf' and '0x1p3' are refused; the reason keeps the first of them.
    for (const char* number : {"1", "-inf", "0x1p3"}) sum.add(number);
    EXPECT_EQ(sum.missing_reason(), "'-inf' is not written in decimal");
    decimal_sum wide;
    // From 1e1000 down to 1e-1500 is 2500 places, over the limit of 2000.
    for (const char* number : {"1e1000", "1e-1500"}) wide.add(number);
    EXPECT_EQ(wide.missing_reason(), "the numbers span more than 2000 decimal places");
    // An exponent too long to keep is not cut short into another number.
    decimal_sum far;
    // The zero is accepted despite its exponent, so the reason names the second number.
    for (const char* number : {"0e99999999999", "1e-99999999999"}) far.add(number);
    EXPECT_FALSE(far.result());
    EXPECT_EQ(far.missing_reason(),
              "'1e-99999999999' has an exponent too large to write the sum out");
}

// Many numbers in one bucket, and buckets carried into each other: a
// million each of 0.1, -0.000001 and an 18-digit integer.
TEST(DecimalSum, CarriesAcrossBucketsAndLimbs) {
    decimal_sum sum;
    for (int i = 0; i < 1'000'000; ++i) {
        sum.add("0.1");
        sum.add("-0.000001");
        sum.add("123456789012345678");
    }
    // The parts are 100000, -1 and 123456789012345678000000, which make 123456789012345678099999:
    // 24 digits, hence the exponent 23 in the text.
    const auto result = sum.result();
    ASSERT_TRUE(result);
    // Past 21 digits before the point the sum is written in scientific form.
    EXPECT_EQ(result->text, "1.23456789012345678099999e23");
}

// A reader's loop adds runs of numbers with one exponent at once; the sum
// is the one that adding each number gives, zeros and carries included.
TEST(DecimalSum, RunsSumAsEachNumberDoes) {
    // Stands for the significand times ten to the exponent, so {false, 1999, -2} is 19.99. The
    // sign is kept apart, which lets a row hold a negative zero.
    struct term {
        bool negative;
        std::uint64_t significand;
        long long exponent;
    };
    // Two of these at one exponent need 65 bits. The carries row adds it twice, then takes away
    // `widest` and 1, crossing the 64-bit limit upwards and back and leaving widest - 1 at
    // exponent 3.
    constexpr std::uint64_t widest = UINT64_MAX;
    const std::vector<std::pair<const char*, std::vector<term>>> cases = {
        {"prices", {{false, 1999, -2}, {false, 501, -2}, {true, 10, -2}, {false, 7, 0}}},
        {"a negative zero in a run", {{false, 5, 0}, {true, 0, 0}, {false, 2, 0}}},
        {"a run of zeros far below adds nothing",
         {{false, 0, -1995}, {true, 0, -1995}, {false, 1, 10}}},
        {"carries out of the low word and back",
         {{false, widest, 3}, {false, widest, 3}, {true, widest, 3}, {true, 1, 3}}},
        {"every number its own exponent", {{false, 3, -1}, {true, 4, 2}, {false, 5, -1}}},
        {"too far apart", {{false, 1, 1000}, {false, 1, -1001}}},
    };
    for (const auto& [name, terms] : cases) {
        SCOPED_TRACE(name);
        decimal_sum each;
        decimal_sum in_runs;
        // The run feeds `in_runs`, while `each` gets the same terms one by one and serves as the
        // reference.
        decimal_sum::run run(in_runs);
        for (const term& t : terms) {
            each.add(t.negative, t.significand, t.exponent);
            run.add(t.negative, t.significand, t.exponent);
        }
        // Ends the last run, which no further change of exponent would end, before `in_runs` is
        // read.
        run.close();
        EXPECT_EQ(in_runs.any(), each.any());
        // Compared even where there is no sum: the row with exponents 1000 and -1001 must fail
        // with the same words on both paths.
        EXPECT_EQ(in_runs.missing_reason(), each.missing_reason());
        const auto expected = each.result();
        const auto result = in_runs.result();
        // Once both agree on having a sum, testing `expected` alone is enough to dereference both.
        ASSERT_EQ(result.has_value(), expected.has_value());
        if (expected) {
            EXPECT_EQ(result->text, expected->text);
        }
    }
}

}  // namespace
