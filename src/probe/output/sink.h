// Where output goes, a piece at a time, so that long answers stream.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace probe {

class sink {
public:
    virtual ~sink() = default;
    virtual void write(std::string_view text) = 0;
};

// Collects the output, for tests and short answers.
class string_sink : public sink {
public:
    void write(std::string_view text) override { text_ += text; }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// Lines gathered and handed on to a sink in blocks of about 64 KiB, for
// answers of millions of lines: append to text(), then line_done().
class block_writer {
public:
    explicit block_writer(sink& out) : out_(out) {}
    block_writer(const block_writer&) = delete;
    block_writer& operator=(const block_writer&) = delete;
    std::string& text() { return text_; }
    void line_done() {
        if (text_.size() >= block_size) flush();
    }
    // Hands on what is gathered; call it before anything else is written.
    void flush() {
        if (text_.empty()) return;
        out_.write(text_);
        text_.clear();
    }

private:
    static constexpr std::size_t block_size = std::size_t{1} << 16;
    sink& out_;
    std::string text_;
};

}  // namespace probe
