// "Does this console input record end the key wait", over every record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "console_key.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

// Shift, Ctrl, Alt, Pause, Caps Lock, the Windows keys, Num and Scroll Lock,
// and the left and right Shift, Ctrl and Alt: keys that yield nothing alone.
bool is_modifier(std::uint16_t key) {
    return (key >= 0x10 && key <= 0x14) || key == 0x5B || key == 0x5C || key == 0x90 ||
           key == 0x91 || (key >= 0xA0 && key <= 0xA5);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 6) return 0;
    console_key::event e{};
    std::memcpy(&e.type, data, 2);
    e.key_down = (data[2] & 1) != 0;
    std::memcpy(&e.virtual_key, data + 3, 2);
    e.character = static_cast<char>(data[5]);

    const bool ends = console_key::ends_wait(e);
    // Only a key press ends the wait: never a release, a mouse, focus, menu
    // or window-size record.
    if (e.type != console_key::key_event_type || !e.key_down) require(!ends);
    // A press that yields a character always ends it.
    if (e.type == console_key::key_event_type && e.key_down && e.character != 0) require(ends);
    // A modifier alone never does.
    if (is_modifier(e.virtual_key) && e.character == 0) require(!ends);
    return 0;
}
