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
    // soon as this handler returns and unblocks the signal. A fault raised by
    // the program itself comes back from the same instruction.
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
    // Making a stop signal discards a pending SIGCONT, so a SIGCONT that came
    // since this handler began (held off by sa_mask) would be lost and the
    // process would stay stopped. Such a SIGCONT cancels the stop instead.
    // One that lands between this check and the raise, a few instructions
    // on, is lost as in every handler of this kind; fg resumes the program.
    sigset_t pending;
    const bool continued = sigpending(&pending) == 0 && sigismember(&pending, SIGCONT) == 1;
    if (!continued) raise(signal_number);  // blocked in this handler: it waits for the unblocking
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

// What the wait does with signals that come while the terminal is raw: each
// catchable signal whose default action ends the process gives the terminal
// back first, and then ends it the same way. With ISIG off the keyboard
// sends none of them, but a break on a line with BRKINT still raises
// SIGINT, and any other process may send any of them.
struct signal_handling {
    int number;
    void (*handler)(int);
    unsigned flags;
};
constexpr unsigned ending = SA_RESETHAND;
const signal_handling handled_signals[] = {
    {SIGTERM, restore_mode_and_end, ending},    {SIGHUP, restore_mode_and_end, ending},
    {SIGINT, restore_mode_and_end, ending},     {SIGQUIT, restore_mode_and_end, ending},
    {SIGUSR1, restore_mode_and_end, ending},    {SIGUSR2, restore_mode_and_end, ending},
    {SIGALRM, restore_mode_and_end, ending},    {SIGVTALRM, restore_mode_and_end, ending},
    {SIGPROF, restore_mode_and_end, ending},    {SIGXCPU, restore_mode_and_end, ending},
    {SIGXFSZ, restore_mode_and_end, ending},    {SIGPWR, restore_mode_and_end, ending},
    {SIGTRAP, restore_mode_and_end, ending},    {SIGABRT, restore_mode_and_end, ending},
    {SIGSYS, restore_mode_and_end, ending},     {SIGBUS, restore_mode_and_end, ending},
    {SIGFPE, restore_mode_and_end, ending},     {SIGILL, restore_mode_and_end, ending},
    {SIGSEGV, restore_mode_and_end, ending},    {SIGTSTP, restore_mode_and_stop, SA_RESTART},
    {SIGCONT, take_terminal_again, SA_RESTART},
};
struct sigaction previous_actions[std::size(handled_signals)];
bool handler_installed[std::size(handled_signals)];

sigset_t all_handled() {
    sigset_t set;
    sigemptyset(&set);
    for (const signal_handling& s : handled_signals) sigaddset(&set, s.number);
    return set;
}

void install_handlers() {
    const sigset_t blocked_in_handlers = all_handled();
    for (std::size_t i = 0; i < std::size(handled_signals); ++i) {
        struct sigaction action = {};
        action.sa_handler = handled_signals[i].handler;
        action.sa_flags = static_cast<int>(handled_signals[i].flags);
        action.sa_mask = blocked_in_handlers;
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

// Puts the saved mode back and the previous actions with it, with the
// handled signals held off meanwhile: a SIGCONT between the two would make
// the terminal raw again. A signal held off here acts once they are back.
void end_wait() {
    const sigset_t held = all_handled();
    sigset_t previous_mask;
    pthread_sigmask(SIG_BLOCK, &held, &previous_mask);
    tcsetattr(terminal, TCSANOW, &saved_mode);
    remove_handlers();
    pthread_sigmask(SIG_SETMASK, &previous_mask, nullptr);
}

// Returns once the process is the terminal's foreground job, so that the
// mode it saves is not that of whichever program has the terminal now. From
// the background, tcdrain stops the process (SIGTTOU) like any call that
// acts on the terminal, and it changes nothing. Where SIGTTOU is ignored or
// blocked, or the process group is orphaned, there is no stop to wait for.
void wait_until_foreground() {
    while (tcgetpgrp(terminal) != getpgrp()) {
        if (tcdrain(terminal) == 0 || errno != EINTR) return;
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
    wait_until_foreground();
    if (tcgetattr(terminal, &saved_mode) != 0) return -1;

    waiting_mode = raw_mode(saved_mode);
    install_handlers();
    // TCSANOW, not TCSAFLUSH: a key typed before the wait must end it. From
    // the background this stops the process until it is brought forward.
    const bool waited = set_mode(waiting_mode) && read_keystroke();
    end_wait();
    return waited ? 0 : -1;
}
