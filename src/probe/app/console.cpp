/*
 * Writes answers to standard output or a file, and short-lived status lines to standard error.
 * Both sinks keep the errno of their first failed write and report nothing yet; finish or
 * write_file turns it into a message and status 2, so a stdout_sink needs finish called after its
 * last write. A status line's width goes to clear_on_interrupt before it is drawn, and 0 after it
 * is cleared, so that an interrupt can blank what is shown.
 */
#include "app/console.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/quoted.h"
#include "output/progress.h"

namespace probe {

int fail(const std::string& message) {
    std::fprintf(stderr, "sumprobe: %s\n", message.c_str());
    return usage_status;
}

void stdout_sink::write(std::string_view text) {
    // A short count means a failed write, on a full disk for example; a later failure leaves
    // error_ alone, so the first cause is reported.
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() && error_ == 0)
        error_ = errno;
}

int stdout_sink::finish() {
    if (std::fflush(stdout) != 0 && error_ == 0) error_ = errno;
    if (error_ != 0)
        return fail("cannot write " + std::string(what_) + ": " + std::strerror(error_));
    return 0;
}

namespace {

// A file's writes, the first failure kept.
class file_sink : public sink {
public:
    explicit file_sink(std::FILE* file) : file_(file) {}
    void write(std::string_view text) override {
        if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() && error_ == 0)
            error_ = errno;
    }
    int error() const { return error_; }

private:
    std::FILE* file_;
    int error_ = 0;
};

}  // namespace

int write_file(const std::string& path, std::string_view what,
               const std::function<void(sink&)>& fill) {
    const std::string named = std::string(what) + " " + quoted(path);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return fail("cannot write " + named + ": " + std::strerror(errno));
    file_sink out(file);
    fill(out);
    int error = out.error();
    // fclose writes out what the stream still buffers, so a failure can first appear here; an
    // earlier one wins.
    if (std::fclose(file) != 0 && error == 0) error = errno;
    if (error != 0) return fail("cannot write " + named + ": " + std::strerror(error));
    return 0;
}

int write_answer(const std::string& text, std::string_view what) {
    stdout_sink out(what);
    out.write(text);
    return out.finish();
}

phase_line::phase_line(const std::string& what, bool shown) {
    if (!shown || !is_terminal(stderr)) return;
    const std::string line = "sumprobe: " + what;
    width_ = line.size();
    clear_on_interrupt(width_);
    std::fprintf(stderr, "%s", line.c_str());
    std::fflush(stderr);
}

void phase_line::end() {
    // A width of 0 means nothing was drawn or it is already off, so the destructor may call end
    // again.
    if (width_ == 0) return;
    std::fprintf(stderr, "\r%*s\r", static_cast<int>(width_), "");
    std::fflush(stderr);
    clear_on_interrupt(0);
    width_ = 0;
}

progress_meter::progress_meter(std::uint64_t total) : total_(total) { show(0); }

progress_meter::~progress_meter() {
    std::fprintf(stderr, "\r%*s\r", static_cast<int>(width_), "");
    clear_on_interrupt(0);
}

void progress_meter::update(std::size_t bytes) {
    const auto now = std::chrono::steady_clock::now();
    if (now - shown_ >= std::chrono::milliseconds(250)) show(bytes);
}

void progress_meter::show(std::size_t bytes) {
    shown_ = std::chrono::steady_clock::now();
    const std::chrono::duration<double> seconds = shown_ - start_;
    const std::string line = "sumprobe: " + progress_text(bytes, total_, seconds.count());
    // The width never shrinks: a text of 30 columns after one of 40 is padded to 40, which blanks
    // the old tail.
    width_ = std::max(width_, line.size());
    clear_on_interrupt(width_);
    std::fprintf(stderr, "\r%-*s", static_cast<int>(width_), line.c_str());
    std::fflush(stderr);
}

}  // namespace probe
