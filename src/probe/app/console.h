// The console the program talks to: standard output as a sink whose
// failures are said, the progress line on standard error, and this
// platform's terminal (console_posix.cpp, console_windows.cpp).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "output/sink.h"

namespace probe {

// The exit status of bad input, a bad command line, or output not written.
inline constexpr int usage_status = 2;

// Says why on standard error, after the program's name; usage_status.
int fail(const std::string& message);

// Standard output, written as the answer is made.
class stdout_sink : public sink {
public:
    // `what` names the output in the message of a failed write.
    explicit stdout_sink(std::string_view what = "the report") : what_(what) {}
    void write(std::string_view text) override;
    // 0 once everything is written, or usage_status after saying why not.
    int finish();

private:
    std::string_view what_;
    int error_ = 0;
};

// Writes a whole answer to standard output: 0, or usage_status.
int write_answer(const std::string& text, std::string_view what);

// Writes what `fill` makes into the file at `path`, replaced: 0, or
// usage_status after saying why, with `what` and the path.
int write_file(const std::string& path, std::string_view what,
               const std::function<void(sink&)>& fill);

// The progress line on standard error, at most four times a second, and
// taken off the terminal again when reading ends or an interrupt ends the
// program.
class progress_meter {
public:
    explicit progress_meter(std::uint64_t total);
    ~progress_meter();
    progress_meter(const progress_meter&) = delete;
    progress_meter& operator=(const progress_meter&) = delete;

    void update(std::size_t bytes);

private:
    void show(std::size_t bytes);

    std::uint64_t total_;
    std::size_t width_ = 0;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point shown_;
};

// A line on standard error at a terminal that says what long work is under
// way after reading, which has no count to show; taken off the terminal
// when it ends, before the answer is written.
class phase_line {
public:
    // Shown where standard error is a terminal and `shown` is set.
    phase_line(const std::string& what, bool shown);
    ~phase_line() { end(); }
    // Takes it off now: before the first line of an answer.
    void end();
    phase_line(const phase_line&) = delete;
    phase_line& operator=(const phase_line&) = delete;

private:
    std::size_t width_ = 0;
};

// A sink that takes a phase line off the terminal before its first write,
// so that an answer written as it is made starts on a clear line.
class after_phase : public sink {
public:
    after_phase(sink& out, phase_line& line) : out_(out), line_(line) {}
    void write(std::string_view text) override {
        line_.end();
        out_.write(text);
    }

private:
    sink& out_;
    phase_line& line_;
};

// Whether work on this many values takes long enough to be said: about a
// second for the report on this project's machine.
inline constexpr std::size_t long_work_values = std::size_t{1} << 22;

// This platform's.
bool is_terminal(std::FILE* stream);
// Makes a stream that is a terminal show colour codes, where the platform
// must be asked to; whether it shows them.
bool enable_colour(std::FILE* stream);
// The manual as this platform's package holds it: "sumprobe(1)", or the
// text file at the top of the Windows zip.
std::string_view manual_name();
// The keys that end the input at this platform's terminal.
std::string_view end_of_input_keys();
// Makes a stream pass bytes unchanged, as binary input and CSV output need.
void use_binary_mode(std::FILE* stream);
// The width of the line now shown on standard error, or 0 once it has been
// taken off. The first call sets up the platform's interrupt handling;
// interrupts that the program was started to ignore stay ignored.
void clear_on_interrupt(std::size_t width);

}  // namespace probe
