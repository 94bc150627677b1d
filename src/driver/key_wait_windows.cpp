// The key wait on a Windows console: CONIN$ in input mode 0.
#include <windows.h>

#include "console_key.h"
#include "key_wait.h"
#include "key_wait_windows.h"

static_assert(console_key::key_event_type == KEY_EVENT);
static_assert(console_key::vk_prior == VK_PRIOR && console_key::vk_down == VK_DOWN);
static_assert(console_key::vk_insert == VK_INSERT && console_key::vk_delete == VK_DELETE);
static_assert(console_key::vk_f1 == VK_F1 && console_key::vk_f12 == VK_F12);

namespace {

HANDLE console_input = INVALID_HANDLE_VALUE;  // opened on first use
DWORD saved_mode = 0;

// The control handler runs on a thread of its own. One lock orders it with
// the mode switches: once it has run, the console stays in its saved mode
// for the moment the process has left.
SRWLOCK mode_lock = SRWLOCK_INIT;
bool in_mode_0 = false;   // the wait has set mode 0 and not yet restored it
bool event_came = false;  // the handler has run: the process is ending

bool enter_mode_0() {
    AcquireSRWLockExclusive(&mode_lock);
    const bool entered = !event_came && SetConsoleMode(console_input, 0);
    in_mode_0 = entered;
    ReleaseSRWLockExclusive(&mode_lock);
    return entered;
}

void leave_mode_0() {
    AcquireSRWLockExclusive(&mode_lock);
    if (in_mode_0) SetConsoleMode(console_input, saved_mode);
    in_mode_0 = false;
    ReleaseSRWLockExclusive(&mode_lock);
}

bool read_ending_key() {
    for (;;) {
        INPUT_RECORD record;
        DWORD read = 0;
        if (!ReadConsoleInputA(console_input, &record, 1, &read)) return false;
        if (read != 1) continue;
        const console_key::event e = {
            record.EventType,
            record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown != FALSE,
            record.EventType == KEY_EVENT ? record.Event.KeyEvent.wVirtualKeyCode : WORD{0},
            record.EventType == KEY_EVENT ? record.Event.KeyEvent.uChar.AsciiChar : '\0',
        };
        if (console_key::ends_wait(e)) return true;
    }
}

}  // namespace

// Ctrl+Break, a Ctrl+C event sent by another process and closing the
// console still end the process in mode 0: the console must not stay in
// mode 0 for whatever uses it next.
BOOL WINAPI key_wait_windows::on_control_event(DWORD) {
    AcquireSRWLockExclusive(&mode_lock);
    event_came = true;
    if (in_mode_0) SetConsoleMode(console_input, saved_mode);
    ReleaseSRWLockExclusive(&mode_lock);
    return FALSE;
}

int wait_for_key() {
    if (console_input == INVALID_HANDLE_VALUE) {
        console_input =
            CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, OPEN_EXISTING, 0, nullptr);
        if (console_input == INVALID_HANDLE_VALUE) return -1;  // no console
    }
    if (!GetConsoleMode(console_input, &saved_mode)) return -1;

    // The handler cannot run before it is registered, so this wait starts
    // with no event seen.
    event_came = false;
    const bool handled = SetConsoleCtrlHandler(key_wait_windows::on_control_event, TRUE) != FALSE;
    // Mode 0: no line input, no echo, and Ctrl+C arrives as a key. Pending
    // input is kept, so a key pressed before the wait ends it.
    const bool waited = enter_mode_0() && read_ending_key();
    leave_mode_0();
    if (handled) SetConsoleCtrlHandler(key_wait_windows::on_control_event, FALSE);
    return waited ? 0 : -1;
}
