#include <unistd.h>

#include <csignal>
#include <initializer_list>

#include "app/console.h"

namespace probe {

bool is_terminal(std::FILE* stream) { return isatty(fileno(stream)) != 0; }

std::string_view manual_name() { return "sumprobe(1)"; }

// A terminal here reads the codes itself; a file or pipe takes them as text.
bool enable_colour(std::FILE*) { return true; }

std::string_view end_of_input_keys() { return "Ctrl+D"; }

// POSIX streams never translate bytes.
void use_binary_mode(std::FILE* /*stream*/) {}

namespace {

volatile std::sig_atomic_t shown_width = 0;

// Written as it can be: the program ends next, with nothing to tell.
void say(const char* text, std::size_t size) {
    const ssize_t written = write(STDERR_FILENO, text, size);
    static_cast<void>(written);
}

// Only write(2) and the signal calls: a handler may run within any call.
void clear_then_end(int signal) {
    static const char blanks[] = "                                ";
    constexpr std::size_t most = sizeof blanks - 1;
    auto left = static_cast<std::size_t>(shown_width);
    if (left > 0) {
        say("\r", 1);
        for (; left > 0; left -= left < most ? left : most) say(blanks, left < most ? left : most);
        say("\r", 1);
    }
    // Ended by the signal itself, so that the parent sees how.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

}  // namespace

void clear_on_interrupt(std::size_t width) {
    static bool installed = false;
    shown_width = static_cast<std::sig_atomic_t>(width);
    if (installed) return;
    installed = true;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old {};
        if (sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = clear_then_end;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
}

}  // namespace probe
