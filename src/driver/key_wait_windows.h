// What the Windows key wait does with a console control event (Ctrl+Break,
// the console closing) while it waits; declared here for its tests.
#pragma once

#include <windows.h>

namespace key_wait_windows {

// Puts the console input back in the mode it had before the wait and passes
// the event on (FALSE), so that the next handler, by default the one that
// ends the process, still acts on it.
BOOL WINAPI on_control_event(DWORD event);

}  // namespace key_wait_windows
