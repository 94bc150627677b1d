// Which console input events end the key wait, as pure logic over the fields
// of a Windows INPUT_RECORD, so that it is tested on every platform.
#pragma once

#include <cstdint>

namespace console_key {

// Values of the Windows event types and virtual-key codes used here.
inline constexpr std::uint16_t key_event_type = 0x0001;  // KEY_EVENT
inline constexpr std::uint16_t vk_prior = 0x21;          // Page Up: first of the cursor and
inline constexpr std::uint16_t vk_down = 0x28;           // ... editing keys up to Down
inline constexpr std::uint16_t vk_insert = 0x2D;
inline constexpr std::uint16_t vk_delete = 0x2E;
inline constexpr std::uint16_t vk_f1 = 0x70;
inline constexpr std::uint16_t vk_f12 = 0x7B;

struct event {
    std::uint16_t type;         // EventType
    bool key_down;              // KeyEvent.bKeyDown
    std::uint16_t virtual_key;  // KeyEvent.wVirtualKeyCode
    char character;             // KeyEvent.uChar.AsciiChar
};

// A key press that yields a character, or one of F1-F12 and the cursor and
// editing keys. Releases, modifiers alone, and mouse, focus, menu and
// window-size events do not.
constexpr bool ends_wait(const event& e) {
    if (e.type != key_event_type || !e.key_down) return false;
    if (e.character != 0) return true;
    const std::uint16_t key = e.virtual_key;
    return (key >= vk_prior && key <= vk_down) || key == vk_insert || key == vk_delete ||
           (key >= vk_f1 && key <= vk_f12);
}

}  // namespace console_key
