// How numbers and tables are written for people.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/trace.h"
#include "core/wide_integer.h"
#include "output/text.h"

namespace {

using namespace probe;

// Fixes the exact text given to numbers, tables, CSV lines, labels and wide sums. Doubles are
// checked in shortest decimal and in hexadecimal, and scaled values in three digits. Tables are
// checked both built at once and measured first, then written by line. The last test adds doubles
// into a wide_integer and reads the sum back in hexadecimal, where no bit may be lost.
constexpr double max = 1.7976931348623157e308;
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(Text, NumbersAsPeopleReadThem) {
    const std::pair<double, std::string_view> decimals[] = {
        {137, "137"},          {1e20, "1e+20"},        {-0.0, "-0"},
        {0.1, "0.1"},          {inf, "inf"},           {-inf, "-inf"},
        {std::nan(""), "nan"}, {-std::nan(""), "nan"}, {5e-324, "5e-324"}};
    for (const auto& [x, text] : decimals) EXPECT_EQ(shortest_decimal(x), text) << x;
    const std::pair<double, std::string_view> hexes[] = {{137, "0x1.12p+7"},
                                                         {-0.0, "-0x0p+0"},
                                                         {0x1p-1074, "0x0.0000000000001p-1022"},
                                                         {1e20, "0x1.5af1d78b58c4p+66"}};
    for (const auto& [x, text] : hexes) EXPECT_EQ(hexadecimal(x), text) << x;
    // Three significant digits, also past the binary64 range.
    EXPECT_EQ(scaled_to_text(-137, 45), "-4.82e+15");
    EXPECT_EQ(scaled_to_text(0, 7), "0");
    EXPECT_EQ(scaled_to_text(-2.5, 0), "-2.5");
    EXPECT_EQ(scaled_to_text(1.2, 2095), "5.46e+630");  // 1.2 * 2^2095
    EXPECT_EQ(scaled_to_text(std::nan(""), 3), "nan");
    // Within the range, as the C library's printf writes "%.3g", on values
    // of every exponent and on those that round up to a new digit.
    std::mt19937_64 rng(38);
    std::vector<double> xs = {9.995,  9.9949999, 999.5,      0.0001, 1e-5,  123456,
                              1e15,   5e-324,    max,        1.125,  1.375, 0.0625,
                              2.5e-5, 99.95,     0.00099995, 1e100,  1e-100};
    // Three digits and a half, a tie where binary64 holds it exactly and
    // within a hair of one where it does not, at every decimal exponent.
    for (int k = 1000; k < 10000; k += 7) {
        for (int e = -300; e <= 300; e += 13) {
            const double near_tie = (k + 0.5) * std::pow(10.0, e - 3);
            xs.insert(xs.end(), {near_tie, std::nextafter(near_tie, 0.0), -near_tie});
        }
        xs.push_back(std::ldexp(2 * k + 1, -4));  // k/8 + 1/16: exact
    }
    for (int k = 0; k < 20000; ++k) {
        const auto bits = rng();
        const double x = std::bit_cast<double>(bits);
        if (std::isfinite(x)) xs.push_back(x);
        xs.push_back(
            std::ldexp(static_cast<double>(bits >> 11), static_cast<int>(bits % 200) - 150));
    }
    for (const double x : xs) {
        char expected[48];
        std::snprintf(expected, sizeof expected, "%.3g", x);
        ASSERT_EQ(scaled_to_text(x, 0), expected) << std::hexfloat << x;
    }
    // Hexadecimals as the C library's printf writes "%a", subnormals and
    // every length of fraction among them.
    constexpr std::uint64_t fraction_bits = (std::uint64_t{1} << 52) - 1;
    for (int k = 0; k < 20000; ++k) {
        const auto bits = rng();
        const int zeros = k % 53;  // trailing zeros of the fraction
        const std::uint64_t fraction = (bits & fraction_bits) >> zeros << zeros;
        xs.push_back(std::bit_cast<double>((rng() & ~fraction_bits) | fraction));
        xs.push_back(std::bit_cast<double>(fraction));  // a subnormal
    }
    for (const double x : xs) {
        if (!std::isfinite(x)) continue;
        char expected[48];
        std::snprintf(expected, sizeof expected, "%a", x);
        ASSERT_EQ(hexadecimal(x), expected);
        std::snprintf(expected, sizeof expected, "%a", -x);
        ASSERT_EQ(hexadecimal(-x), expected);
    }
}

TEST(Text, TablesAndCsv) {
    EXPECT_EQ(table({{"a", "bb"}, {"ccc", "d"}}), "a    bb\nccc  d\n");
    // Measured first, then written a row at a time, as a long trace is.
    table_layout layout;
    layout.measure({"step", "sum"});
    layout.measure({"10", "0x1p+0"});
    EXPECT_EQ(layout.line({"1", "x"}), "1     x\n");
    // Empty last cells leave no blanks at the end of the line.
    EXPECT_EQ(layout.line({"1", ""}), "1\n");
    EXPECT_EQ(layout.line({"", ""}), "\n");
    EXPECT_EQ(csv_line({"plain", "a,b", "say \"hi\"", "two\nlines"}),
              "plain,\"a,b\",\"say \"\"hi\"\"\",\"two\nlines\"\r\n");
    EXPECT_EQ(label_text(absorbed | cancellation), "absorbed, cancellation");
    // A coloured cell lines up as its text does: the codes take no column.
    const std::string green = exactly_right("137", true);
    EXPECT_EQ(green, "\x1b[1;32m137\x1b[0m");
    EXPECT_EQ(visible_width(green), 3u);
    EXPECT_EQ(table({{green, "x"}, {"0.5", "y"}}), green + "  x\n0.5  y\n");
    EXPECT_EQ(exactly_right("137", false), "137");
}

TEST(WideInteger, WritesEveryBit) {
    const std::pair<std::vector<double>, std::string> cases[] = {
        {{}, "0x0p+0"},
        {{1.0}, "0x1p+0"},
        {{-1.5}, "-0x1.8p+0"},
        {{0x1p-1074}, "0x1p-1074"},
        {{1.0, 0x1p-1074}, "0x1." + std::string(268, '0') + "4p+0"},  // 1074 bits after the point
        {{max, max}, "0x1.fffffffffffffp+1024"},
        {{1e20, -1e20, 17}, "0x1.1p+4"},
    };
    for (const auto& [values, hex] : cases) {
        wide_integer w;
        for (const double x : values) w.add(x);
        EXPECT_EQ(hexadecimal(w), hex);
    }
    // Sums of values far apart, of either sign, against their bits read one
    // at a time: the digits are read a word at a time, across words.
    std::mt19937_64 rng(67);
    for (int k = 0; k < 3000; ++k) {
        wide_integer w;
        for (int v = 0; v < 1 + k % 4; ++v) {
            const double x =
                std::ldexp(static_cast<double>(rng() >> 11) * ((rng() & 1) != 0 ? -1 : 1),
                           static_cast<int>(rng() % 2000) - 1100);
            w.add(std::isfinite(x) ? x : 1.0);
        }
        wide_integer magnitude = w;
        if (w.negative()) magnitude.negate();
        const int top = magnitude.top_bit();
        if (top < 0) continue;
        std::string digits;
        for (int group = top - 1; group >= magnitude.bottom_bit(); group -= 4) {
            unsigned digit = 0;
            for (int b = 0; b < 4; ++b) digit = digit << 1 | (magnitude.bit(group - b) ? 1U : 0U);
            digits += "0123456789abcdef"[digit];
        }
        const int exponent = top - 1074;
        const std::string expected =
            (w.negative() ? "-0x1" : "0x1") + (digits.empty() ? "" : "." + digits) +
            (exponent < 0 ? "p-" : "p+") + std::to_string(std::abs(exponent));
        ASSERT_EQ(hexadecimal(w), expected) << k;
    }
}

}  // namespace
