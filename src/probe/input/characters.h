// Columns in messages count characters, as a person counts them in an
// editor: a well-formed UTF-8 sequence is one column, and so is any other
// byte. Bytes come one at a time, so a sequence may be cut between pieces.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace probe {

class character_count {
public:
    // Whether byte `c` starts a character: false for the second to last
    // bytes of a well-formed sequence.
    bool starts(unsigned char c) {
        if (c < 0x80) {
            left_ = 0;
            return true;
        }
        if (left_ > 0 && c >= low_ && c <= high_) {
            --left_;
            low_ = 0x80;
            high_ = 0xBF;
            return false;
        }
        // The ranges of the byte after each lead, as quoted.h checks them.
        left_ = 0;
        low_ = 0x80;
        high_ = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            left_ = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            left_ = 2;
            if (c == 0xE0) low_ = 0xA0;
            if (c == 0xED) high_ = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            left_ = 3;
            if (c == 0xF0) low_ = 0x90;
            if (c == 0xF4) high_ = 0x8F;
        }
        return true;
    }

    // The characters that `text` starts.
    std::size_t of(std::string_view text) {
        return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [this](char c) {
            return starts(static_cast<unsigned char>(c));
        }));
    }

private:
    unsigned char left_ = 0;  // continuation bytes still to come
    unsigned char low_ = 0x80;
    unsigned char high_ = 0xBF;
};

}  // namespace probe
