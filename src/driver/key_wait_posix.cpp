// The key wait on a POSIX terminal: the controlling terminal in raw mode.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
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

int terminal = -1;  // the controlling terminal, opened on first use
termios saved_mode;
termios waiting_mode;

void restore_mode_and_end(int signal_number) {
    tcsetattr(terminal, TCSANOW, &saved_mode);
    // SA_RESETHAND has put the default action back; it ends the process as
    // soon as this handler returns and unblocks the signal.
    raise(signal_number);
}

// A stop from outside (kill -TSTP; Ctrl+Z is a key here) gives the shell the
// terminal as it was; SIGCONT takes it again. Taking it again from the
// background stops the process once more (SIGTTOU) until it is foreground.
void restore_mode_and_stop(int signal_number) {
    const int saved_errno = errno;
    tcsetattr(terminal, TCSANOW, &saved_mode);
    struct sigaction stop = {};
    struct sigaction ours = {};
    stop.sa_handler = SIG_DFL;
    sigaction(signal_number, &stop, &ours);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal_number);
    raise(signal_number);  // blocked in this handler: it waits for the unblocking
    // cppcheck-suppress unreachableCode
    pthread_sigmask(SIG_UNBLOCK, &just_this, nullptr);  // stops here until SIGCONT
    pthread_sigmask(SIG_BLOCK, &just_this, nullptr);
    sigaction(signal_number, &ours, nullptr);
    errno = saved_errno;
}

void take_terminal_again(int) {
    const int saved_errno = errno;
    tcsetattr(terminal, TCSANOW, &waiting_mode);
    errno = saved_errno;
}

// What the wait does with signals that come while the terminal is raw. With
// signal keys off, none of them comes from the keyboard.
struct signal_handling {
    int number;
    void (*handler)(int);
    unsigned flags;
};
const signal_handling handled_signals[] = {
    {SIGTERM, restore_mode_and_end, SA_RESETHAND}, {SIGHUP, restore_mode_and_end, SA_RESETHAND},
    {SIGQUIT, restore_mode_and_end, SA_RESETHAND}, {SIGINT, restore_mode_and_end, SA_RESETHAND},
    {SIGTSTP, restore_mode_and_stop, SA_RESTART},  {SIGCONT, take_terminal_again, SA_RESTART},
};
struct sigaction previous_actions[std::size(handled_signals)];
bool handler_installed[std::size(handled_signals)];

void install_handlers() {
    sigset_t all_handled;
    sigemptyset(&all_handled);
    for (const signal_handling& s : handled_signals) sigaddset(&all_handled, s.number);

    for (std::size_t i = 0; i < std::size(handled_signals); ++i) {
        struct sigaction action = {};
        action.sa_handler = handled_signals[i].handler;
        action.sa_flags = static_cast<int>(handled_signals[i].flags);
        action.sa_mask = all_handled;
        sigaction(handled_signals[i].number, nullptr, &previous_actions[i]);
        // A signal the process was told to ignore (nohup) stays ignored.
        handler_installed[i] = previous_actions[i].sa_handler != SIG_IGN &&
                               sigaction(handled_signals[i].number, &action, nullptr) == 0;
    }
}

void remove_handlers() {
    for (std::size_t i = 0; i < std::size(handled_signals); ++i) {
        if (handler_installed[i])
            sigaction(handled_signals[i].number, &previous_actions[i], nullptr);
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

// Stopped in the background on its way, the change is made once the process
// is foreground again.
bool set_mode(const termios& mode) {
    int result;
    do {
        result = tcsetattr(terminal, TCSANOW, &mode);
    } while (result != 0 && errno == EINTR);
    return result == 0;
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

    waiting_mode = raw_mode(saved_mode);
    install_handlers();
    // TCSANOW, not TCSAFLUSH: a key typed before the wait must end it. From
    // the background this stops the process until it is brought forward.
    const bool waited = set_mode(waiting_mode) && read_keystroke();
    tcsetattr(terminal, TCSANOW, &saved_mode);
    remove_handlers();
    return waited ? 0 : -1;
}
