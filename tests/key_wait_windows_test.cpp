// wait_for_key against a real console input buffer: records written into
// CONIN$ with WriteConsoleInputA, the buffer that the wait reads. A console
// read from a terminal makes only key records; these make every kind.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "key_wait.h"
#include "key_wait_windows.h"

namespace {

// Not the console's default, so that a mode left at 0 or at the default
// shows.
constexpr DWORD distinct_mode = ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT;

// The console input buffer, with a console made for the test when the
// process has none (its standard handles are pipes under the test runner).
HANDLE console_input() {
    static const HANDLE input = [] {
        HANDLE handle =
            CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, OPEN_EXISTING, 0, nullptr);
        if (handle == INVALID_HANDLE_VALUE && AllocConsole()) {
            handle =
                CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        }
        return handle;
    }();
    return input;
}

INPUT_RECORD key(bool down, WORD virtual_key, char character) {
    INPUT_RECORD record = {};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
    record.Event.KeyEvent.wRepeatCount = 1;
    record.Event.KeyEvent.wVirtualKeyCode = virtual_key;
    record.Event.KeyEvent.uChar.AsciiChar = character;
    return record;
}

INPUT_RECORD of_type(WORD type) {
    INPUT_RECORD record = {};
    record.EventType = type;
    return record;
}

class ConsoleWait : public testing::Test {
protected:
    void SetUp() override {
        input_ = console_input();
        ASSERT_NE(input_, INVALID_HANDLE_VALUE) << "no console: " << GetLastError();
        ASSERT_TRUE(GetConsoleMode(input_, &mode_before_));
        ASSERT_TRUE(FlushConsoleInputBuffer(input_));
        ASSERT_TRUE(SetConsoleMode(input_, distinct_mode));
    }
    void TearDown() override {
        FlushConsoleInputBuffer(input_);
        SetConsoleMode(input_, mode_before_);
    }

    void write(const std::vector<INPUT_RECORD>& records) {
        DWORD written = 0;
        ASSERT_TRUE(WriteConsoleInputA(input_, records.data(), static_cast<DWORD>(records.size()),
                                       &written));
        ASSERT_EQ(written, records.size());
    }

    DWORD pending() {
        DWORD count = 0;
        EXPECT_TRUE(GetNumberOfConsoleInputEvents(input_, &count));
        return count;
    }

    DWORD mode() {
        DWORD current = 0;
        EXPECT_TRUE(GetConsoleMode(input_, &current));
        return current;
    }

    HANDLE input_ = INVALID_HANDLE_VALUE;
    DWORD mode_before_ = 0;
};

TEST_F(ConsoleWait, PassesOverNonKeysAndStopsAtTheFirstKeyPress) {
    write({key(false, 'Q', 'q'), key(true, VK_SHIFT, 0), of_type(MOUSE_EVENT), of_type(FOCUS_EVENT),
           of_type(MENU_EVENT), of_type(WINDOW_BUFFER_SIZE_EVENT), key(true, 'A', 'a'),
           key(true, 'B', 'b')});

    std::future<int> waited = std::async(std::launch::async, wait_for_key);
    const bool ended = waited.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!ended) write({key(true, 'Z', 'z')});  // so that the test ends either way
    ASSERT_TRUE(ended) << "the records already there did not end the wait";
    EXPECT_EQ(waited.get(), 0);

    // Everything up to and including 'a' was read; 'b' waits for whatever
    // reads the console next.
    ASSERT_EQ(pending(), 1u);
    INPUT_RECORD next = {};
    DWORD peeked = 0;
    ASSERT_TRUE(PeekConsoleInputA(input_, &next, 1, &peeked));
    ASSERT_EQ(peeked, 1u);
    EXPECT_EQ(next.EventType, KEY_EVENT);
    EXPECT_EQ(next.Event.KeyEvent.uChar.AsciiChar, 'b');
    EXPECT_EQ(mode(), distinct_mode) << "the input mode was not restored";
}

TEST_F(ConsoleWait, ReleasesAndModifiersAloneDoNotEndIt) {
    write({key(false, 'A', 'a'), key(true, VK_SHIFT, 0), key(true, VK_CONTROL, 0),
           key(true, VK_MENU, 0), key(true, VK_CAPITAL, 0), key(false, VK_SHIFT, 0),
           key(false, VK_RETURN, '\r')});

    std::future<int> waited = std::async(std::launch::async, wait_for_key);
    const bool ended = waited.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
    const DWORD left = pending();
    // A key press ends the wait, whichever way the check above went.
    write({key(true, 'Z', 'z')});
    ASSERT_EQ(waited.wait_for(std::chrono::seconds(30)), std::future_status::ready);

    EXPECT_FALSE(ended) << "a release or a modifier ended the wait";
    EXPECT_EQ(left, 0u) << "the wait did not read what was there";
    EXPECT_EQ(waited.get(), 0);
    EXPECT_EQ(pending(), 0u);
    EXPECT_EQ(mode(), distinct_mode);
}

// What a control event finds while the wait is on: the handler puts the
// saved mode back and passes the event on to the one that ends the process.
TEST_F(ConsoleWait, ControlEventRestoresTheModeAndPassesTheEventOn) {
    std::future<int> waited = std::async(std::launch::async, wait_for_key);
    bool waiting = false;
    for (int i = 0; i < 200 && !waiting; ++i) {
        waiting = mode() == 0;
        if (!waiting) Sleep(10);
    }
    EXPECT_TRUE(waiting) << "the wait never set mode 0";
    for (const DWORD event : {DWORD{CTRL_BREAK_EVENT}, DWORD{CTRL_CLOSE_EVENT}}) {
        SetConsoleMode(input_, 0);
        EXPECT_EQ(key_wait_windows::on_control_event(event), FALSE) << event;
        EXPECT_EQ(mode(), distinct_mode) << event;
    }
    write({key(true, 'Z', 'z')});
    ASSERT_EQ(waited.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(waited.get(), 0);
}

// The shipped program, beside this test in the build tree.
std::string program_command_line() {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string command(1, '"');
    command.append(path, length);
    command.resize(command.find_last_of("\\/") + 1);
    command.append("..\\src\\sumorder.exe\"");
    return command;
}

BOOL WINAPI ignore_control_event(DWORD) { return TRUE; }

bool running_under_wine() {
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

DWORD console_mode() {
    DWORD current = 0;
    GetConsoleMode(console_input(), &current);
    return current;
}

struct ended_by_event {
    bool generated;  // GenerateConsoleCtrlEvent succeeded
    DWORD error;     // its error when it did not
    bool ended;      // the program ended within the time allowed
    DWORD exit_code;
};

// Starts the shipped program, waits until it is in its key wait (the shared
// input buffer in mode 0) and sends `event` to every process of the console;
// this one lets it pass.
ended_by_event send_to_waiting_program(DWORD event) {
    ended_by_event result = {};
    // This process is of the console too, and stays deaf to the events for
    // good: Wine delivers one on a thread that may start after the child has
    // gone, and the default handler would then end this process.
    static const bool deaf = SetConsoleCtrlHandler(ignore_control_event, TRUE) != FALSE;
    EXPECT_TRUE(deaf);
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    HANDLE nul = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0,
                             nullptr);
    EXPECT_NE(nul, INVALID_HANDLE_VALUE);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nul;
    startup.hStdOutput = nul;
    startup.hStdError = nul;
    PROCESS_INFORMATION child = {};
    std::string command = program_command_line();
    const bool started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &startup, &child) != FALSE;
    EXPECT_TRUE(started) << command << ": " << GetLastError();
    CloseHandle(nul);
    if (!started) return result;

    bool waiting = false;
    for (int i = 0; i < 600 && !waiting; ++i) {
        waiting = console_mode() == 0;
        if (!waiting) Sleep(50);
    }
    EXPECT_TRUE(waiting) << "the program never began its wait";
    result.generated = GenerateConsoleCtrlEvent(event, 0) != FALSE;
    result.error = GetLastError();
    result.ended = result.generated && WaitForSingleObject(child.hProcess, 30000) == WAIT_OBJECT_0;
    if (!result.ended) {
        TerminateProcess(child.hProcess, 1);
        WaitForSingleObject(child.hProcess,
                            30000);  // bounded: a hang here is a failure, not a stall
    }
    GetExitCodeProcess(child.hProcess, &result.exit_code);
    CloseHandle(child.hProcess);
    CloseHandle(child.hThread);
    return result;
}

// Another process of the console sends Ctrl+C as an event, which mode 0
// does not turn into a key: the program ends, and its handler has put the
// console back in the mode it had before the wait.
TEST_F(ConsoleWait, CtrlCEventFromAnotherProcessRestoresTheModeBeforeTheProcessEnds) {
    const ended_by_event result = send_to_waiting_program(CTRL_C_EVENT);
    ASSERT_TRUE(result.generated) << result.error;
    ASSERT_TRUE(result.ended) << "the Ctrl+C event did not end the program";
    // Wine's default handler ends the process with 0; Windows' with the status.
    const DWORD expected = running_under_wine() ? 0 : static_cast<DWORD>(STATUS_CONTROL_C_EXIT);
    EXPECT_EQ(result.exit_code, expected);
    EXPECT_EQ(mode(), distinct_mode) << "the console was left in mode " << mode();
}

// Ctrl+Break reaches a program in mode 0 as a control event, not a key.
TEST_F(ConsoleWait, CtrlBreakRestoresTheModeBeforeTheProcessEnds) {
    const ended_by_event result = send_to_waiting_program(CTRL_BREAK_EVENT);
    if (!result.generated && result.error == ERROR_INVALID_HANDLE) {
        GTEST_SKIP() << "Wine's GenerateConsoleCtrlEvent fails with ERROR_INVALID_HANDLE for "
                        "CTRL_BREAK_EVENT: it cannot deliver the event";
    }
    ASSERT_TRUE(result.generated) << result.error;
    ASSERT_TRUE(result.ended) << "Ctrl+Break did not end the program";
    EXPECT_EQ(result.exit_code, static_cast<DWORD>(STATUS_CONTROL_C_EXIT));
    EXPECT_EQ(mode(), distinct_mode) << "the console was left in mode " << mode();
}

}  // namespace
