// Text split into numbers as it arrives, and the messages for bad input.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "input/list_reader.h"
#include "input/stream.h"

namespace {

using namespace probe;
using namespace std::literals;

// Feeds `text` in pieces of `size` bytes.
std::vector<double> read_in_pieces(std::string_view text, std::size_t size, input_notes& notes,
                                   std::string* error = nullptr, text_format format = {}) {
    // Returned even when the text is refused, with the numbers read up to then. The reader adds to
    // the caller's `notes`, which are not reset here, so a caller that checks counts passes new
    // ones.
    std::vector<double> values;
    list_reader reader(values, notes, format);
    bool ok = true;
    // A refused piece ends the loop, and finish() is then skipped, so the error kept is the first
    // one.
    for (std::size_t i = 0; ok && i < text.size(); i += size)
        ok = reader.feed(text.substr(i, size));
    // A number at the very end of the text has no separator after it; finish() tells the reader
    // that no more digits can follow.
    ok = ok && reader.finish();
    // Without an `error` pointer a failure is not reported, and the caller sees it just as missing
    // values.
    if (error != nullptr) *error = ok ? "" : reader.error();
    return values;
}

TEST(TextInput, NumbersCutBetweenPiecesAreJoined) {
    const std::string text = "1e20, 17\n-10,130\t-1e20\r\n0x1.8p+3 0.1,,1e-400\n";
    // Both options are needed for this text: all_fields lets "-10,130" be two numbers instead of a
    // possible single one, and skip_empty passes over the gap in "0.1,,1e-400".
    const text_format every_field{.all_fields = true, .skip_empty = true};
    // The small sizes cut inside "1e20", "0x1.8p+3" and the CRLF; 1000 takes the whole text at
    // once and gives the uncut case.
    for (const std::size_t size : {1u, 2u, 3u, 7u, 1000u}) {
        input_notes notes;
        const auto values = read_in_pieces(text, size, notes, nullptr, every_field);
        EXPECT_EQ(values, (std::vector<double>{1e20, 17, -10, 130, -1e20, 12, 0.1, 0})) << size;
        // The two are 0.1, which has no exact double, and 1e-400, which becomes 0 and so also
        // counts as underflowed. 1e20 and 0x1.8p+3, which is 12, are exact.
        EXPECT_EQ(notes.rounded, 2u) << size;
        EXPECT_EQ(notes.underflowed, 1u) << size;
        EXPECT_EQ(notes.skipped, 1u) << size;
    }
}

// Each number between blanks and line ends reads as the parser of one
// number reads it, whichever loop of the reader takes it: the value, its
// notes and the sum as written, in any piece size and either separator.
TEST(TextInput, NumbersReadAsTheParserReadsThem) {
    // clang-format off
    const std::vector<std::string> decimal = {
        "19.99", "-0.05", "0", "-0", "0.00", "7.", "-0", ".5", "1e22", "1e23",
        "-9007199254740993", "0.1", "123456789012345678", "1.2345678901234567e-250",
        "8.98846567431158e307", "2.2250738585072011e-308", "4.9e-324", "1e-400", "-0e-999",
        "1.5", "1.25", "1.00000000000000011102230246251565404236316680908203125",
        "12345678901234567890123"};
    // clang-format on
    std::vector<std::string> every_form = decimal;
    // The sign and the digit are joined at run time because \x92 written directly before a 2 would
    // read as one longer hex escape.
    const std::string minus_two = "\xE2\x88\x92" + "2"s;  // with U+2212
    every_form.insert(every_form.end(),
                      {"1e-1000001", "+5", minus_two, "inf", "-nan", "0x1.8p+3", "3"});
    // The first list has decimal forms alone. The second adds infinities, NaN and hexadecimal, for
    // which no exact decimal sum exists, so there the reasons are what gets compared.
    for (const auto& numbers : {decimal, every_form}) {
        for (const char separator : {'\n', ' '}) {
            std::string text;
            std::vector<double> expected;
            // Filled by parse_number and add_number, without the reader, to give the reference for
            // the values, the counts and the decimal sum.
            input_notes expected_notes;
            for (const std::string& t : numbers) {
                const number n = parse_number(t);
                // A text that the parser itself refuses would make the reference meaningless, so
                // the test stops here.
                ASSERT_EQ(n.status, number_status::ok) << t;
                add_number(n, t, expected, expected_notes);
                // The last number gets a separator too, so none depends on finish() to be ended.
                text += t + separator;
            }
            const auto expected_sum = expected_notes.decimal.result();
            for (const std::size_t size : {1u, 5u, 1000u}) {
                input_notes notes;
                std::string error;
                const auto values = read_in_pieces(text, size, notes, &error);
                ASSERT_EQ(error, "");
                // The loop below indexes `expected` and `numbers` by the position in `values`, so
                // the lengths must agree first.
                ASSERT_EQ(values.size(), expected.size());
                for (std::size_t i = 0; i < values.size(); ++i) {
                    // Compared as bits because == would take -0 for 0 and would find a NaN unequal
                    // to itself; both occur in the lists.
                    EXPECT_EQ(std::bit_cast<std::uint64_t>(values[i]),
                              std::bit_cast<std::uint64_t>(expected[i]))
                        << numbers[i] << " in pieces of " << size;
                }
                EXPECT_EQ(notes.rounded, expected_notes.rounded) << size;
                EXPECT_EQ(notes.underflowed, expected_notes.underflowed) << size;
                EXPECT_EQ(notes.subnormal, expected_notes.subnormal) << size;
                EXPECT_EQ(notes.infinite, expected_notes.infinite) << size;
                EXPECT_EQ(notes.nan, expected_notes.nan) << size;
                const auto sum = notes.decimal.result();
                // Has to hold before `expected_sum` is dereferenced on the strength of `sum`.
                ASSERT_EQ(sum.has_value(), expected_sum.has_value()) << size;
                if (sum) {
                    EXPECT_EQ(sum->text, expected_sum->text) << size;
                }
                // Also checked when there is a sum, where both sides must give the same reason
                // text.
                EXPECT_EQ(notes.decimal.missing_reason(), expected_notes.decimal.missing_reason());
            }
        }
    }
}

// What stays a list: whitespace in any layout (numpy.savetxt's, a 2-D array
// included), one line of comma-separated values, and commas that no other
// convention could read as part of a number.
TEST(TextInput, ListsStayLists) {
    // In "1,2,3" two commas rule out a decimal comma, and single digits rule out groups of three.
    // "10, 20\n30\n" has commas on one line alone, so it does not look like a table.
    const std::pair<std::string_view, std::vector<double>> cases[] = {
        {"1 2\n3 4\n", {1, 2, 3, 4}},
        {"1.0e+00 2.5e-01\n-3.0e+00 4.0e+00\n", {1, 0.25, -3, 4}},
        {"1, 2, 3", {1, 2, 3}},
        {"1,2,3", {1, 2, 3}},
        {"1.5,2.25,1e3", {1.5, 2.25, 1000}},
        {"10, 20\n30\n", {10, 20, 30}},
        // Lines end in LF, CRLF or a lone CR, and may change between them.
        {"1\r2\r3\r", {1, 2, 3}},
        {"1 2\r\n3\r4\n5\n\r6", {1, 2, 3, 4, 5, 6}},
        {"1, 2\r\n3\r", {1, 2, 3}},
    };
    for (const auto& [text, expected] : cases) {
        // Pieces of one byte part each CR from its LF, so a reader that took every CR for a
        // finished line end would see a blank line there.
        for (const std::size_t size : {1u, 2u, 100u}) {
            input_notes notes;
            std::string error;
            EXPECT_EQ(read_in_pieces(text, size, notes, &error), expected) << text << " " << error;
            EXPECT_EQ(error, "") << text;
        }
    }
}

// Text that another convention reads otherwise is refused, never guessed at:
// each message says where, and what to pass instead.
TEST(TextInput, MisreadingsRefused) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"1,5\n2,25\n", "line 1, column 1: '1,5' could be one number"},
        {"7 -3,25", "line 1, column 3: '-3,25' could be one number"},
        {"1.234,56", "'1.234,56' could be one number"},
        {"1,234,567", "'1,234,567' could be one number"},
        {"2 1,234.5e2", "column 3: '1,234.5e2' could be one number"},
        {"1, 2\n3, 4\n", "line 2, column 1: lines 1 and 2 hold fields separated by ','"},
        {"1\t2\n\n3\t4\n", "line 3, column 1: lines 1 and 3 hold fields separated by tabs"},
        {"1\t2\r3\t4\r", "line 2, column 1: lines 1 and 2 hold fields separated by tabs"},
        {"1, 2\r\n3, 4\r\n", "line 2, column 1: lines 1 and 2 hold fields separated by ','"},
        {"1 2\r3 x\r", "line 2, column 3: 'x' is not a number"},
        {"1\r\n\r\n3 x", "line 3, column 3: 'x' is not a number"},
        {"1;2", "line 1, column 2: ';' separates fields"},
        {"1,,3", "line 1, column 3: an empty field before this ','"},
        {",1", "line 1, column 1: an empty field before this ','"},
        {"1, 2,\n", "line 1, column 6: an empty field at the end of the line"},
        {"1 2\x00 3"sv, "line 1, column 4: byte 0x00 is not text; pass --binary"},
        {"price,qty\n", "'price' is not a number; if line 1 names the columns"},
        {"\x9F\xD0\x93\x41 2", "is not a number; the bytes are not text: pass --binary"},
        {"1\xC2\xA0"
         "000",
         "'1\xC2\xA0"
         "000' is not a number (U+00A0 is not read)"},
    };
    for (const auto& [text, message] : cases) {
        for (const std::size_t size : {1u, 3u, 100u}) {
            input_notes notes;
            std::string error;
            read_in_pieces(text, size, notes, &error);
            // Searched for anywhere in the error, as many rows leave out the place or the advice
            // around it.
            EXPECT_NE(error.find(message), std::string::npos) << text << " -> " << error;
        }
    }
}

// A word among numbers, or past line 1, is no header of a table.
TEST(TextInput, NoHeaderHintAmongNumbers) {
    for (const std::string_view text : {"1 2 x 4\n", "1\nqty\n", "1,x\n"}) {
        input_notes notes;
        std::string error;
        read_in_pieces(text, 100, notes, &error);
        EXPECT_NE(error.find("is not a number"), std::string::npos) << text << " -> " << error;
        // The option must be absent: advice to choose a column would mislead for text that is a
        // plain list.
        EXPECT_EQ(error.find("--column"), std::string::npos) << text << " -> " << error;
    }
}

// What the user may say the text means instead.
TEST(TextInput, FormatsTheUserNames) {
    const text_format decimal_comma{.decimal_comma = true};
    const text_format every_field{.all_fields = true};
    const text_format skip{.skip_empty = true};
    const text_format grouped{.thousands = ','};
    const text_format grouped_comma{.decimal_comma = true, .thousands = '.'};
    // The same characters change meaning with the format. With '.' for thousands and a decimal
    // comma, "-2.000.000,25" is -2000000.25; with all_fields, "2,25" is the two numbers 2 and 25.
    // The skip row has an empty field between commas and another at the line end.
    const std::tuple<std::string_view, text_format, std::vector<double>> cases[] = {
        // Grouped digits, cut between pieces too.
        {"1,234.5 2,000\n-1,000,000 12\n", grouped, {1234.5, 2000, -1000000, 12}},
        {"1.234,5;-2.000.000,25\n", grouped_comma, {1234.5, -2000000.25}},
        {"1,5;2,25\n-0,5\t1e1\n", decimal_comma, {1.5, 2.25, -0.5, 10}},
        {"1,5\n2,25\n", every_field, {1, 5, 2, 25}},
        {"1;2\n3;4", every_field, {1, 2, 3, 4}},
        {"1,,2,\n", skip, {1, 2}},
    };
    for (const auto& [text, format, expected] : cases) {
        input_notes notes;
        std::string error;
        // Pieces of two bytes cut "1,234.5" inside its group, so the reader has to keep a number
        // open across a grouping comma.
        EXPECT_EQ(read_in_pieces(text, 2, notes, &error, format), expected) << text << error;
    }
    input_notes notes;
    std::string error;
    // The decimal comma alone gives '.' no meaning, so the text is refused instead of being read
    // as 1234.5. The whole message is compared here, place and advice included.
    read_in_pieces("1.234,5", 100, notes, &error, decimal_comma);
    EXPECT_EQ(error,
              "line 1, column 1: '1.234,5' has a '.', which --decimal-comma does not read; if it "
              "groups digits, pass --thousands .");
}

TEST(TextInput, NotesSpecialValues) {
    input_notes notes;
    // Pieces of four bytes spread "4.9e-324" over three of them. Infinities of either sign share
    // one count, and 4.9e-324 counts as both subnormal and rounded because the decimal is not
    // exactly the smallest double.
    read_in_pieces("inf -inf nan 4.9e-324 1", 4, notes);
    EXPECT_EQ(notes.infinite, 2u);
    EXPECT_EQ(notes.nan, 1u);
    EXPECT_EQ(notes.subnormal, 1u);
    EXPECT_EQ(notes.rounded, 1u);
}

TEST(TextInput, BadNumbersNamedWithLineAndColumn) {
    // Control bytes are named by their value, so an escape sequence in the input is not repeated
    // to the terminal as a character. For columns, "1 \xE2\x88\x92" "2 \xFF 3" has the minus sign
    // at 3, the 2 at 4 and the stray byte at 6.
    const std::pair<std::string, std::string_view> cases[] = {
        {"1 2\n  3 x4 5", "line 2, column 5: 'x4' is not a number"},
        {"1e400", "line 1, column 1: '1e400' is beyond the binary64 range"},
        {"1\n\n\n  12\x1b[2Jz", "line 4, column 5: byte 0x1B is not text"},
        {"1\n  12\x7F", "line 2, column 5: byte 0x7F is not text"},
        {"7 " + std::string(50, '9') + "q", "is not a number"},
        // Columns count characters: U+2212 is one, as is a byte that is not UTF-8.
        {"\xE2\x88\x92"
         "1 x",
         "line 1, column 4: 'x' is not a number"},
        {"1 \xE2\x88\x92"
         "2 \xFF 3",
         "line 1, column 6: '\\xFF' is not a number"},
        {"\xC3\xA9 1", "line 1, column 1: '\xC3\xA9' is not a number (U+00E9 is not read)"},
        {"\xE2\x88\x92"
         "1,\xE2\x88\x92"
         "2 q",
         "line 1, column 7: 'q'"},
    };
    for (const auto& [text, message] : cases) {
        // Pieces of one byte split the three bytes of U+2212, which must still count as one
        // column.
        for (const std::size_t size : {1u, 3u, 100u}) {
            input_notes notes;
            std::string error;
            read_in_pieces(text, size, notes, &error);
            EXPECT_NE(error.find(message), std::string::npos) << error;
        }
    }
}

// A number longer than is read says the limit, whatever the piece size.
TEST(TextInput, LongestNumberSaysTheLimit) {
    // The leading "1 " puts the long number at column 3, so the error shows that the place is
    // where the number starts, not where the limit was passed.
    std::string text = "1 ";
    text.append(longest_field + 1, '7');
    // Both sizes are far below 1 MiB, so the length has to be added up over many pieces.
    for (const std::size_t size : {1000u, 65536u}) {
        input_notes notes;
        std::string error;
        read_in_pieces(text, size, notes, &error);
        // The error has to open with the place and the first digits.
        EXPECT_EQ(error.find("line 1, column 3: '777"), 0u) << error;
        EXPECT_NE(error.find("is longer than 1 MiB (1048576 bytes), the longest number or field"),
                  std::string::npos)
            << error;
    }
}

// Text in a wide encoding is named as such, with how to convert it.
TEST(TextInput, WideEncodingsNamed) {
    // The s suffix keeps the zero bytes, and the literals are split so that a digit does not join
    // the \xFE or \0 before it. Texts without a byte order mark must be recognised from where
    // their zeros fall: after each character for LE, before it for BE. The UTF-32LE mark begins
    // with the same FF FE as the UTF-16 one, so the two zeros after it decide.
    const std::pair<std::string, std::string_view> cases[] = {
        {"\xFF\xFE"
         "1\0 \0"
         "2\0"s,
         "the text is UTF-16, which is not read; convert it to UTF-8, as "
         "iconv -f UTF-16 -t UTF-8 does"},
        {"\xFE\xFF\0"
         "1"s,
         "UTF-16"},
        {"1\0.\0"
         "5\0\n\0"s,
         "UTF-16LE"},
        {"\0"
         "1\0.\0"
         "5"s,
         "UTF-16BE"},
        {"\xFF\xFE\0\0"
         "1\0\0\0"s,
         "UTF-32LE"},
    };
    for (const auto& [text, message] : cases) {
        // Once as a plain list and once as column 1, since a request with a column takes the text
        // as delimited and must name the encoding just the same.
        for (const bool column : {false, true}) {
            std::FILE* file = std::tmpfile();
            ASSERT_NE(file, nullptr);
            std::fwrite(text.data(), 1, text.size(), file);
            // Moves back to the start; without it the read would begin at the end of what was
            // written, and C also requires a repositioning between writing to a stream and reading
            // from it.
            std::rewind(file);
            std::vector<double> values;
            input_notes notes;
            std::string warning;
            input_request request;
            if (column) {
                request.column.emplace();
                request.column->index = 1;
            }
            const auto error = read_stream(file, request, values, notes, warning);
            // Closed before the assertion below, which leaves the test when it fails and would
            // leave the file open. Closing also removes a tmpfile.
            std::fclose(file);
            // Here a value means failure: read_stream returns the error, and the next lines
            // dereference it.
            ASSERT_TRUE(error) << text;
            EXPECT_EQ(error->find("line 1, column 1: the text is"), 0u) << *error;
            EXPECT_NE(error->find(message), std::string::npos) << *error;
        }
    }
}

// Text as people type and save it: a leading byte order mark, and the
// typeset minus sign, U+2212, in any piece size.
TEST(TextInput, ByteOrderMarkAndMinusSign) {
    // Goes through read_stream, as a whole input would, so that the mark stands at the start of a
    // stream. The loop below gives the reader pieces directly and covers the minus sign alone.
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    const std::string text =
        "\xEF\xBB\xBF"
        "1.5\n\xE2\x88\x92"
        "10\n";
    std::fwrite(text.data(), 1, text.size(), file);
    std::rewind(file);
    std::vector<double> values;
    input_notes notes;
    std::string warning;
    // An empty request reads the text as a list, and nullopt says that there was no error.
    EXPECT_EQ(read_stream(file, {}, values, notes, warning), std::nullopt);
    std::fclose(file);
    EXPECT_EQ(values, (std::vector<double>{1.5, -10}));
    for (const std::size_t size : {1u, 2u, 100u}) {
        // The typeset minus works before hexadecimal too: 0x1p-2 is 0.25, read here as -0.25. The
        // literal is split so that the 0 does not extend \x92.
        EXPECT_EQ(read_in_pieces("\xE2\x88\x92"
                                 "0x1p-2 2",
                                 size, notes),
                  (std::vector<double>{-0.25, 2}))
            << size;
    }
}

TEST(TextInput, ArgumentsNamedByPlace) {
    std::vector<double> values;
    input_notes notes;
    list_reader reader(values, notes, {}, "argument 3");
    // Either call may refuse the text: "abc" ends without a separator, so it may be judged as late
    // as finish(). The test accepts both.
    EXPECT_FALSE(reader.feed("1,abc") && reader.finish());
    EXPECT_EQ(reader.error(), "argument 3, column 3: 'abc' is not a number");
}

}  // namespace
