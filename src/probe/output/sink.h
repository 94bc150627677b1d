// Where output goes, a piece at a time, so that long answers stream.
#pragma once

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

}  // namespace probe
