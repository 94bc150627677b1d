// The key wait on a POSIX terminal: the controlling terminal in raw mode.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <iterator>

#include "key_wait.h"
#include "keystroke.h"

namespace {

// How long the rest of a keystroke may lag behind its first byte. Terminals
// send a key's bytes together; a pause this long means a lone Escape.
constexpr int keystroke_gap_ms = 100;

// Signals that would end the process during the wait; each restores the
// terminal first. With signal keys off, none of them comes from the keyboard.
constexpr int ending_signals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGINT};

int terminal = -1;  // the controlling terminal, opened on first use
termios saved_mode;
struct sigaction previous_actions[std::size(ending_signals)];
bool handler_installed[std::size(ending_signals)];

void restore_mode_and_end(int signal_number) {
    tcsetattr(terminal, TCSANOW, &saved_mode);
    // SA_RESETHAND has put the default action back; it ends the process as
    // soon as this handler returns and unblocks the signal.
    raise(signal_number);
}

void install_handlers() {
    struct sigaction action = {};
    action.sa_handler = restore_mode_and_end;
    action.sa_flags = static_cast<int>(SA_RESETHAND);
    sigemptyset(&action.sa_mask);
    for (const int signal_number : ending_signals) sigaddset(&action.sa_mask, signal_number);

    for (std::size_t i = 0; i < std::size(ending_signals); ++i) {
        sigaction(ending_signals[i], nullptr, &previous_actions[i]);
        // A signal the process was told to ignore (nohup) stays ignored.
        handler_installed[i] = previous_actions[i].sa_handler != SIG_IGN &&
                               sigaction(ending_signals[i], &action, nullptr) == 0;
    }
}

void remove_handlers() {
    for (std::size_t i = 0; i < std::size(ending_signals); ++i) {
        if (handler_installed[i]) sigaction(ending_signals[i], &previous_actions[i], nullptr);
    }
}

termios raw_mode(termios mode) {
    // Keys arrive one by one, unechoed, and Ctrl+C, Ctrl+Z, Ctrl+\, Ctrl+S,
    // Ctrl+Q and Ctrl+V are bytes like any other. Output is left alone.
    mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
    mode.c_iflag &= ~static_cast<tcflag_t>(IXON | IGNCR | ISTRIP);
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    return mode;
}

ssize_t read_byte(unsigned char* byte) {
    ssize_t result;
    do {
        result = read(terminal, byte, 1);
    } while (result < 0 && errno == EINTR);
    return result;
}

bool byte_follows_soon() {
    pollfd ready = {terminal, POLLIN, 0};
    int result;
    do {
        result = poll(&ready, 1, keystroke_gap_ms);
    } while (result < 0 && errno == EINTR);
    return result > 0;
}

// Reads exactly one keystroke, all of its bytes, so that none is left over
// for whatever reads the terminal next.
bool read_keystroke() {
    unsigned char bytes[keystroke::max_bytes];
    std::size_t length = 0;
    if (read_byte(&bytes[0]) != 1) return false;
    ++length;
    while (keystroke::scan_bytes({bytes, length}) == keystroke::scan::incomplete &&
           byte_follows_soon() && read_byte(&bytes[length]) == 1) {
        ++length;
    }
    return true;
}

// The terminal never takes descriptor 0, 1 or 2: with standard output
// closed, the report flushed at exit would otherwise land on the screen.
int open_terminal() {
    const int opened = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (opened < 0 || opened > STDERR_FILENO) return opened;
    const int moved = fcntl(opened, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    close(opened);  // the standard descriptor goes back to being closed
    return moved;
}

}  // namespace

int wait_for_key() {
    if (terminal < 0) {
        terminal = open_terminal();
        if (terminal < 0) return -1;  // no controlling terminal
    }
    if (tcgetattr(terminal, &saved_mode) != 0) return -1;

    install_handlers();
    // TCSANOW, not TCSAFLUSH: a key typed before the wait must end it.
    const termios raw = raw_mode(saved_mode);
    const bool waited = tcsetattr(terminal, TCSANOW, &raw) == 0 && read_keystroke();
    tcsetattr(terminal, TCSANOW, &saved_mode);
    remove_handlers();
    return waited ? 0 : -1;
}
