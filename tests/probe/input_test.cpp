// Text split into numbers as it arrives, and the messages for bad input.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "input.h"

namespace {

using namespace probe;

// Feeds `text` in pieces of `size` bytes.
std::vector<double> read_in_pieces(std::string_view text, std::size_t size, input_notes& notes,
                                   std::string* error = nullptr) {
    std::vector<double> values;
    text_reader reader(values, notes);
    bool ok = true;
    // Stops at the first piece refused, so the error stays that of the first bad number. substr
    // shortens the last piece to what is left.
    for (std::size_t i = 0; ok && i < text.size(); i += size)
        ok = reader.feed(text.substr(i, size));
    // A last number with no separator after it is complete only at finish, which is skipped once a
    // piece has been refused.
    ok = ok && reader.finish();
    if (error != nullptr) *error = ok ? "" : reader.error();
    return values;
}

TEST(TextInput, NumbersCutBetweenPiecesAreJoined) {
    // Eight values come out: the empty place in ",," adds none. 1e-400 is read as 0 and counts
    // both as rounded, along with 0.1, and as underflowed.
    const std::string text = "1e20, 17\n-10,130\t-1e20\r\n0x1.8p+3 0.1,,1e-400\n";
    // Size 1 cuts inside every longer number and between \r and \n; 1000 exceeds the text, so it
    // arrives whole.
    for (const std::size_t size : {1u, 2u, 3u, 7u, 1000u}) {
        input_notes notes;
        const auto values = read_in_pieces(text, size, notes);
        EXPECT_EQ(values, (std::vector<double>{1e20, 17, -10, 130, -1e20, 12, 0.1, 0})) << size;
        EXPECT_EQ(notes.rounded, 2u) << size;
        EXPECT_EQ(notes.underflowed, 1u) << size;
    }
}

TEST(TextInput, NotesSpecialValues) {
    input_notes notes;
    // Pieces of 4 bytes cut 4.9e-324 twice. It counts as subnormal and as rounded, and infinite
    // takes both signs.
    read_in_pieces("inf -inf nan 4.9e-324 1", 4, notes);
    EXPECT_EQ(notes.infinite, 2u);
    EXPECT_EQ(notes.nan, 1u);
    EXPECT_EQ(notes.subnormal, 1u);
    EXPECT_EQ(notes.rounded, 1u);
}

TEST(TextInput, BadNumbersNamedWithLineAndColumn) {
    // Line and column count from 1 and point at the start of the bad number, even when it arrived
    // in an earlier piece. The escape byte must appear as '?' in the message.
    const std::pair<std::string, std::string_view> cases[] = {
        {"1 2\n  3 x4 5", "line 2, column 5: 'x4' is not a number"},
        {"1e400", "line 1, column 1: '1e400' is beyond the binary64 range"},
        {"1,\n,\n\n  12\x1b[2Jz", "line 4, column 3: '12?[2Jz' is not a number"},
        {"7 " + std::string(50, '9') + "q", "is not a number"},
    };
    for (const auto& [text, message] : cases) {
        for (const std::size_t size : {1u, 3u, 100u}) {
            input_notes notes;
            std::string error;
            read_in_pieces(text, size, notes, &error);
            EXPECT_NE(error.find(message), std::string::npos) << error;
        }
    }
}

// Text as people type and save it: a leading byte order mark, and the
// typeset minus sign, U+2212, in any piece size.
TEST(TextInput, ByteOrderMarkAndMinusSign) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    // The literals are split because a \x escape takes in every hexadecimal digit after it:
    // joined, \x92 would swallow the 10.
    const std::string text =
        "\xEF\xBB\xBF"
        "1.5\n\xE2\x88\x92"
        "10\n";
    std::fwrite(text.data(), 1, text.size(), file);
    // A stream open for both needs repositioning between writing and reading.
    std::rewind(file);
    std::vector<double> values;
    input_notes notes;
    EXPECT_EQ(read_text(file, values, notes), std::nullopt);
    std::fclose(file);
    EXPECT_EQ(values, (std::vector<double>{1.5, -10}));
    for (const std::size_t size : {1u, 2u, 100u}) {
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
    text_reader reader(values, notes, "argument 3");
    // Nothing follows abc to end it, so finish marks its end; a refusal from either call passes.
    EXPECT_FALSE(reader.feed("1,abc") && reader.finish());
    EXPECT_EQ(reader.error(), "argument 3, column 3: 'abc' is not a number");
}

}  // namespace
