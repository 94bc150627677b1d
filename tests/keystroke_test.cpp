// Where one keystroke ends in a terminal's byte stream.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keystroke.h"

namespace {

using keystroke::scan;

struct bytes_case {
    std::string bytes;
    // Read through GetParam(), which cppcheck does not follow.
    // cppcheck-suppress unusedStructMember
    scan expected;
};

void PrintTo(const bytes_case& c, std::ostream* os) {
    for (const char byte : c.bytes)
        *os << "\\x" << std::hex << int{static_cast<unsigned char>(byte)};
}

class Keystroke : public testing::TestWithParam<bytes_case> {};

TEST_P(Keystroke, EndsWhereTheKeyEnds) {
    const std::string& bytes = GetParam().bytes;
    const std::vector<unsigned char> raw(bytes.begin(), bytes.end());
    EXPECT_EQ(keystroke::scan_bytes(raw), GetParam().expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Characters, Keystroke, testing::Values(
    bytes_case{"a", scan::complete},
    bytes_case{"\x03", scan::complete},          // Ctrl+C is a plain byte
    bytes_case{"\r", scan::complete},
    bytes_case{"\xC3", scan::incomplete},        // first of two UTF-8 bytes
    bytes_case{"\xC3\xA9", scan::complete},      // U+00E9
    bytes_case{"\xE2\x82", scan::incomplete},
    bytes_case{"\xE2\x82\xAC", scan::complete},  // U+20AC
    bytes_case{"\xF0\x9F\x98", scan::incomplete},
    bytes_case{"\xF0\x9F\x98\x80", scan::complete},
    bytes_case{"\xC3" "a", scan::complete},      // malformed: stops at the stray byte
    bytes_case{"\x80", scan::complete},          // a lone continuation byte
    bytes_case{"\xFF", scan::complete}));
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(EscapeSequences, Keystroke, testing::Values(
    bytes_case{"\x1B", scan::incomplete},        // Escape, or a sequence to come
    bytes_case{"\x1B[", scan::incomplete},
    bytes_case{"\x1B[A", scan::complete},        // cursor up
    bytes_case{"\x1B[1;5", scan::incomplete},
    bytes_case{"\x1B[1;5C", scan::complete},     // Ctrl+Right
    bytes_case{"\x1B[15~", scan::complete},      // F5
    bytes_case{"\x1B[[", scan::incomplete},      // Linux console F1 ...
    bytes_case{"\x1B[[A", scan::complete},       // ... complete
    bytes_case{"\x1BO", scan::incomplete},
    bytes_case{"\x1BOP", scan::complete},        // F1
    bytes_case{"\x1B" "a", scan::complete},      // Alt+a
    bytes_case{"\x1B\xC3", scan::incomplete},    // Alt+U+00E9 ...
    bytes_case{"\x1B\xC3\xA9", scan::complete},  // ... complete
    bytes_case{"\x1B\x1B[A", scan::complete},    // Alt+Up on some terminals
    bytes_case{std::string("\x1B[") + std::string(29, '1'), scan::incomplete},
    bytes_case{std::string("\x1B[") + std::string(30, '1'), scan::complete}));  // runaway: cut off
// clang-format on

}  // namespace
