// Which console input records end the key wait.
#include <gtest/gtest.h>

#include <cstdint>

#include "console_key.h"

namespace {

// Event types as Windows console input records number them. The four that are not keys appear in
// the cases to show that such records leave the wait running.
constexpr std::uint16_t key = 0x0001;
constexpr std::uint16_t mouse = 0x0002;
constexpr std::uint16_t window_size = 0x0004;
constexpr std::uint16_t menu = 0x0008;
constexpr std::uint16_t focus = 0x0010;

// A record lists its event type, whether the key went down, the key code and the character, which
// is 0 when the key gives none.
struct record_case {
    const char* name;
    // Read through GetParam(), which cppcheck does not follow.
    // cppcheck-suppress unusedStructMember
    console_key::event record;
    // cppcheck-suppress unusedStructMember
    bool ends;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// record_case; failures then show the case name instead of raw bytes.
void PrintTo(const record_case& c, std::ostream* os) { *os << c.name; }

class ConsoleKey : public testing::TestWithParam<record_case> {};

// Neither the character nor the key code decides alone. F1 has character 0 and still ends the
// wait, while F13, also with 0, does not; a released letter carries 'a' and does not either.
// Shift, the lock keys and a dead key are pressed without yielding anything, so they must not end
// it.
TEST_P(ConsoleKey, EndsWaitOnlyForAKeyThatYieldsSomething) {
    EXPECT_EQ(console_key::ends_wait(GetParam().record), GetParam().ends);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Records, ConsoleKey, testing::Values(
    record_case{"letter", {key, true, 0x41, 'a'}, true},
    record_case{"enter", {key, true, 0x0D, '\r'}, true},
    record_case{"ctrl_c", {key, true, 0x43, '\x03'}, true},
    record_case{"escape", {key, true, 0x1B, '\x1B'}, true},
    record_case{"code_page_character", {key, true, 0xDE, '\xE9'}, true},
    record_case{"f1", {key, true, 0x70, 0}, true},
    record_case{"f12", {key, true, 0x7B, 0}, true},
    record_case{"page_up", {key, true, 0x21, 0}, true},
    record_case{"end", {key, true, 0x23, 0}, true},
    record_case{"home", {key, true, 0x24, 0}, true},
    record_case{"left", {key, true, 0x25, 0}, true},
    record_case{"down", {key, true, 0x28, 0}, true},
    record_case{"insert", {key, true, 0x2D, 0}, true},
    record_case{"delete", {key, true, 0x2E, 0}, true},
    record_case{"letter_released", {key, false, 0x41, 'a'}, false},
    record_case{"f1_released", {key, false, 0x70, 0}, false},
    record_case{"shift", {key, true, 0x10, 0}, false},
    record_case{"ctrl", {key, true, 0x11, 0}, false},
    record_case{"alt", {key, true, 0x12, 0}, false},
    record_case{"left_windows", {key, true, 0x5B, 0}, false},
    record_case{"right_windows", {key, true, 0x5C, 0}, false},
    record_case{"caps_lock", {key, true, 0x14, 0}, false},
    record_case{"num_lock", {key, true, 0x90, 0}, false},
    record_case{"scroll_lock", {key, true, 0x91, 0}, false},
    record_case{"f13", {key, true, 0x7C, 0}, false},
    record_case{"dead_key", {key, true, 0xBA, 0}, false},
    record_case{"mouse", {mouse, false, 0, 0}, false},
    record_case{"window_size", {window_size, false, 0, 0}, false},
    record_case{"menu", {menu, false, 0, 0}, false},
    record_case{"focus", {focus, false, 0, 0}, false}));
// clang-format on

}  // namespace
