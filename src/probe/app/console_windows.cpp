#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <atomic>

#include "app/console.h"

namespace probe {

bool is_terminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

std::string_view manual_name() { return "sumprobe.txt"; }

// A console shows the codes once asked to process them; a console too old
// to be asked shows none. A file or pipe takes them as text.
bool enable_colour(std::FILE* stream) {
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (!GetConsoleMode(handle, &mode)) return true;  // not a console
    return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
           SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != FALSE;
}

// The console ends a line of input with Ctrl+Z on a line of its own.
std::string_view end_of_input_keys() { return "Ctrl+Z and Enter"; }

// The C runtime opens standard input in text mode, which would turn CR LF
// into LF and stop at Ctrl+Z.
void use_binary_mode(std::FILE* stream) { _setmode(_fileno(stream), _O_BINARY); }

namespace {

std::atomic<std::size_t> shown_width{0};

// Runs on a thread of its own; FALSE hands the event on to the default
// handler, which ends the process.
BOOL WINAPI clear_then_end(DWORD) {
    static const char blanks[] = "                                ";
    std::size_t left = shown_width.load();
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    DWORD written = 0;
    if (left > 0 && error != INVALID_HANDLE_VALUE) {
        WriteFile(error, "\r", 1, &written, nullptr);
        for (; left > 0; left -= left < sizeof blanks - 1 ? left : sizeof blanks - 1) {
            const DWORD n = static_cast<DWORD>(left < sizeof blanks - 1 ? left : sizeof blanks - 1);
            WriteFile(error, blanks, n, &written, nullptr);
        }
        WriteFile(error, "\r", 1, &written, nullptr);
    }
    return FALSE;
}

}  // namespace

void clear_on_interrupt(std::size_t width) {
    static bool installed = false;
    shown_width = width;
    if (installed) return;
    installed = true;
    SetConsoleCtrlHandler(clear_then_end, TRUE);
}

}  // namespace probe
