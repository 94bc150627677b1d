// How every message quotes a name or value that the user gave: 'text', with
// UTF-8 shown as it is, any other byte that is not printable as \xNN, and a
// long text cut, so that nothing echoed can move a terminal's cursor.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "common/utf8.h"

namespace probe {

// The length of the well-formed UTF-8 sequence of two to four bytes that
// starts `text`, or 0.
inline std::size_t utf8_sequence(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const utf8_lead lead = utf8_lead_of(byte(0));
    const std::size_t length = lead.length;
    if (length == 0 || text.size() < length) return 0;
    if (byte(1) < lead.low || byte(1) > lead.high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    }
    return length;
}

// Whether every byte past ASCII is part of a well-formed sequence: a text,
// where other bytes say the data is binary.
inline bool is_utf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) < 0x80) continue;
        const std::size_t length = utf8_sequence(text.substr(i));
        if (length == 0) return false;
        i += length - 1;
    }
    return true;
}

// The code point of a well-formed sequence of `length` bytes.
inline unsigned code_point(std::string_view text, std::size_t length) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned value = byte(0) & (0x7Fu >> length);
    for (std::size_t i = 1; i < length; ++i) value = (value << 6) | (byte(i) & 0x3Fu);
    return value;
}

// How much of a token is shown, and of a file's name, which says where.
inline constexpr std::size_t longest_token = 60;
inline constexpr std::size_t longest_name = 400;

inline std::string quoted(std::string_view text, std::size_t longest = longest_token) {
    std::string out(1, '\'');
    std::size_t i = 0;
    while (i < text.size() && i < longest) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F) {
            out += text[i++];
        } else if (const std::size_t length = c >= 0x80 ? utf8_sequence(text.substr(i)) : 0;
                   length > 0) {
            out.append(text.substr(i, length));
            i += length;
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            out += escape;
            ++i;
        }
    }
    if (i < text.size()) out += "...";
    out += '\'';
    return out;
}

// "U+00A0" for the first character of `text` that is not ASCII, or "" when
// every byte is ASCII or the first other one is not well-formed UTF-8.
inline std::string first_non_ascii(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) < 0x80) continue;
        const std::size_t length = utf8_sequence(text.substr(i));
        if (length == 0) return {};
        char name[16];
        std::snprintf(name, sizeof name, "U+%04X", code_point(text.substr(i), length));
        return name;
    }
    return {};
}

}  // namespace probe
