// The library as a program of a person's own uses it: this test links the
// library alone, none of the command line's files, and reads, sums, matches
// and traces through its one header.
#include "api/sumprobe.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <numeric>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace {

// sumorder's values: exact sum 137, lost whole by a binary64 running sum.
const std::vector<double> sumorder_values = {1e20, 17, -10, 130, -1e20};

// A bad name is recorded as a failure with the parser's reason, and value_or then hands back a
// default configuration, so the caller goes on without touching an empty optional. ASSERT_TRUE
// can't stand here: it returns void, and this function returns a value.
sumprobe::configuration config(std::string_view name) {
    const sumprobe::parsed_configuration parsed = sumprobe::parse_configuration(name);
    EXPECT_TRUE(parsed.config) << parsed.error;
    return parsed.config.value_or(sumprobe::configuration{});
}

// As bit patterns 0 and -0 differ and a NaN equals an identical NaN, neither of which holds for
// ==.
std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

TEST(Library, ReadsAStreamWithItsNotes) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(), std::fclose);
    ASSERT_TRUE(file);
    const std::string text = "0.1 0.2\n3 -0\n";
    std::fwrite(text.data(), 1, text.size(), file.get());
    // The write leaves the position at the end, and C requires a repositioning between writing and
    // reading one stream.
    std::rewind(file.get());
    std::vector<double> values;
    sumprobe::input_notes notes;
    std::string warning;
    const auto error = sumprobe::read_stream(file.get(), {}, values, notes, warning);
    ASSERT_FALSE(error) << *error;
    EXPECT_EQ(values, (std::vector<double>{0.1, 0.2, 3, -0.0}));
    EXPECT_EQ(notes.rounded, 2u);  // 0.1 and 0.2 are not binary64
    ASSERT_TRUE(notes.decimal.result());
    EXPECT_EQ(notes.decimal.result()->text, "3.3");
    EXPECT_EQ(notes.decimal.result()->rounded, 3.3);

    // Bytes in memory, read as a file of them is: here a .npy header and two values.
    std::string npy = "\x93NUMPY\x01";
    // Appended apart from the literal, since a zero byte inside it would end the string there when
    // it is built from a const char*.
    npy += '\0';
    std::string header = "{'descr': '<f8', 'fortran_order': False, 'shape': (2,), }";
    // Ten bytes come before the header: six of magic, two of version, two of length. The
    // dictionary has 57 characters, so 60 spaces and the newline make it 118, and 10 + 118 = 128.
    header.append(128 - 10 - header.size() - 1, ' ');  // the data starts at byte 128
    header += '\n';
    npy += static_cast<char>(header.size());
    npy += '\0';
    npy += header;
    // Copies the doubles in the machine's own byte order, which agrees with '<f8' on a
    // little-endian machine.
    for (const double x : {0.5, -0.25}) npy.append(reinterpret_cast<const char*>(&x), sizeof x);
    std::vector<double> from_bytes;
    sumprobe::input_notes bytes_notes;
    ASSERT_FALSE(sumprobe::read_bytes(npy, {}, from_bytes, bytes_notes, warning));
    EXPECT_EQ(from_bytes, (std::vector<double>{0.5, -0.25}));

    std::vector<double> argument;
    sumprobe::input_notes argument_notes;
    const auto refused = sumprobe::read_text("1 x", {}, "argument 1", argument, argument_notes);
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->find("argument 1"), std::string::npos) << *refused;

    // NaNs read as 0, as numpy.nansum reads them, and counted.
    sumprobe::input_request nan_as_zero;
    nan_as_zero.nan_as_zero = true;
    // Emptied so that nothing the refused read may have stored is compared. argument_notes is
    // kept, but "1 x" holds no NaN, so the counts of 2 come from this read.
    argument.clear();
    ASSERT_FALSE(
        sumprobe::read_text("1 nan -nan 2", nan_as_zero, "argument 1", argument, argument_notes));
    EXPECT_EQ(argument, (std::vector<double>{1, 0, 0, 2}));
    EXPECT_EQ(argument_notes.nan, 2U);
    EXPECT_EQ(argument_notes.nan_as_zero, 2U);
}

TEST(Library, SumsAndMeasuresEachConfiguration) {
    EXPECT_EQ(sumprobe::exact_sum(sumorder_values), 137);
    const std::vector<sumprobe::configuration> configs = {
        config("given/xmm/recursive"), config("given/x87-64/recursive"),
        config("abs-descending/xmm/recursive"), config("given/xmm/neumaier")};
    const sumprobe::analysis a = sumprobe::analyse(sumorder_values, configs);
    ASSERT_EQ(a.rows.size(), configs.size());
    // Near 1e20 doubles lie 16384 apart, so xmm loses 17, -10 and 130 and ends at 0. With 64 bits
    // the spacing is 8: the excess over 1e20 goes from 17 to 16, from 6 to 8 and from 138 to 136.
    // abs-descending cancels the two 1e20s first, and neumaier keeps the lost parts in its
    // correction, so both reach 137.
    const double expected[] = {0, 136, 137, 137};
    for (std::size_t j = 0; j < configs.size(); ++j) {
        SCOPED_TRACE(sumprobe::name_of(configs[j]));
        EXPECT_EQ(a.rows[j].result, expected[j]);
        EXPECT_EQ(bits(sumprobe::sum(sumorder_values, configs[j])), bits(a.rows[j].result));
        // The measures are the row's own: its error, in 137's ulps of 2^-45.
        const sumprobe::scaled& error = a.rows[j].measured.error_ulp;
        // The error is signed and held as d * 2^scale: for 136 it is -1 * 2^45 ulps.
        EXPECT_EQ(std::ldexp(error.d, error.scale), (expected[j] - 137) * 0x1p45);
    }
    // The values streamed give the rows held.
    sumprobe::streamed_analysis streamed({configs[0], configs[1]});
    // The cut falls before the cancelling -1e20, so the running sums have to carry over from one
    // add to the next.
    streamed.add(std::span(sumorder_values).first(2));
    streamed.add(std::span(sumorder_values).subspan(2));
    const sumprobe::analysis s = streamed.finish();
    EXPECT_EQ(s.rows[0].result, 0);
    EXPECT_EQ(s.rows[1].result, 136);
}

// Two processes' chunks, the second's state passed as bytes.
TEST(Library, MergesChunksSummedApart) {
    sumprobe::exact_accumulator first(false);
    sumprobe::exact_accumulator second(false);
    first.add(std::span(sumorder_values).first(2));
    // The exact sum here is -1e20 + 120. Rounded to a double it would be -1e20 and the merge would
    // give 17, so the saved state has to keep more than a rounded sum.
    second.add(std::span(sumorder_values).subspan(2));
    std::string why;
    std::optional<sumprobe::exact_accumulator> sent =
        sumprobe::load_state(sumprobe::save_state(second), why);
    ASSERT_TRUE(sent) << why;
    first.merge(*sent);
    EXPECT_EQ(first.result(), 137);
    EXPECT_FALSE(sumprobe::load_state("137", why));
    EXPECT_EQ(why, "is not a saved exact sum");
}

TEST(Library, AnswersWhichConfigurationAndEveryOrder) {
    std::string why;
    const auto target = sumprobe::match_target_of("136", why);
    ASSERT_TRUE(target) << why;
    EXPECT_FALSE(sumprobe::match_target_of("x", why));
    EXPECT_EQ(why, "is not a number");
    const std::vector<sumprobe::match_target> targets = {*target};
    const auto matches = sumprobe::match(targets, sumorder_values);
    ASSERT_EQ(matches.size(), 1u);
    ASSERT_TRUE(matches[0].matched());
    EXPECT_EQ(sumprobe::name_of(matches[0].configs.front()), "given/x87-64/recursive");

    const auto units = sumprobe::every_order(sumorder_values);
    ASSERT_FALSE(units.empty());
    for (const sumprobe::unit_orders& unit : units) {
        EXPECT_EQ(unit.orders, 120u);  // 5!
        // The uint64_t start value fixes the type the counts are added in; a plain 0 would make it
        // int.
        const std::uint64_t orders = std::accumulate(
            unit.results.begin(), unit.results.end(), std::uint64_t{0},
            [](std::uint64_t n, const probe::order_result& r) { return n + r.orders; });
        EXPECT_EQ(orders, unit.orders);  // each order gives one result
    }
}

TEST(Library, TracesAsNumericSteps) {
    const sumprobe::configuration c = config("given/xmm/recursive");
    ASSERT_TRUE(sumprobe::traceable(c));
    sumprobe::tracer t(c, sumorder_values);
    sumprobe::trace_step step;
    std::size_t steps = 0;
    bool absorbed_17 = false;
    while (t.next(step)) {
        ++steps;
        // labels is a set of bits, so absorbed is tested with &. 17 is less than half of the 16384
        // between doubles at 1e20, so adding it leaves the sum unchanged. Once set, the flag stays
        // set for the later steps.
        absorbed_17 = absorbed_17 || (step.addend == 17 && (step.labels & probe::absorbed) != 0);
    }
    EXPECT_EQ(steps, sumorder_values.size());
    EXPECT_TRUE(absorbed_17);
    EXPECT_EQ(t.result(), 0);
    EXPECT_FALSE(sumprobe::traceable(config("given/xmm/kahan")));
    EXPECT_TRUE(sumprobe::tree_traceable(config("given/xmm/pairwise")));
}

}  // namespace
