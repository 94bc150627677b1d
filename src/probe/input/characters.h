// Columns in messages count characters, as a person counts them in an
// editor: a well-formed UTF-8 sequence is one column, and so is any other
// byte. Bytes come one at a time, so a sequence may be cut between pieces.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "common/utf8.h"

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
        const utf8_lead lead = utf8_lead_of(c);
        left_ = lead.length == 0 ? 0 : static_cast<unsigned char>(lead.length - 1);
        low_ = lead.low;
        high_ = lead.high;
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
