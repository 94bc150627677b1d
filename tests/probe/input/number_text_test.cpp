// Numbers written with a decimal comma or grouped digits: what is read,
// and what is refused rather than guessed at.
#include "input/number_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

struct grouping_case {
    std::string_view token;
    bool decimal_comma;
    char thousands;
    std::string_view read;  // empty: refused
};

TEST(NumberText, GroupsOfThreeOnlyWhereNamed) {
    const grouping_case cases[] = {
        {"1,234.5", false, ',', "1234.5"},
        {"-1,234,567", false, ',', "-1234567"},
        {"\xE2\x88\x92"
         "12,345",
         false, ',',
         "\xE2\x88\x92"
         "12345"},
        {"+999", false, ',', "+999"},       // nothing grouped: as written
        {"1,234e3", false, ',', "1234e3"},  // the exponent after the integer part
        {"1.234.567,89", true, '.', "1234567.89"},
        {"1'000", false, '\'', "1000"},
        {"1_000_000", false, '_', "1000000"},
        {"1,5", true, 0, "1.5"},
        // Out of place: never a guess.
        {"1,23.5", false, ',', ""},
        {"12,3456", false, ',', ""},
        {"1234,567", false, ',', ""},
        {",123", false, ',', ""},
        {"1,,234", false, ',', ""},
        {"1,234,", false, ',', ""},
        {"1.234,5", true, 0, ""},     // a '.' that --decimal-comma does not read
        {"1.5,234", false, ',', ""},  // grouping after the point
        {"1e1,000", false, ',', ""},  // in the exponent
    };
    for (const grouping_case& c : cases) {
        std::string why;
        const auto read = probe::plain_number(c.token, c.decimal_comma, c.thousands, why);
        if (c.read.empty()) {
            EXPECT_FALSE(read) << c.token << " read as " << *read;
            EXPECT_FALSE(why.empty()) << c.token;
        } else {
            ASSERT_TRUE(read) << c.token << ": " << why;
            EXPECT_EQ(*read, c.read) << c.token;
        }
    }
}

}  // namespace
