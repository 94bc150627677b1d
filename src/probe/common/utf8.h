// Well-formed UTF-8, as every layer checks it: the bytes that may follow
// each lead byte, so that overlong forms, surrogates and code points past
// U+10FFFF are not characters.
#pragma once

#include <cstddef>

namespace probe {

struct utf8_lead {
    std::size_t length = 0;    // of the sequence; 0 for a byte that leads none
    unsigned char low = 0x80;  // the range of the byte after the lead
    unsigned char high = 0xBF;
};

constexpr utf8_lead utf8_lead_of(unsigned char lead) {
    utf8_lead l;
    if (lead >= 0xC2 && lead <= 0xDF) {
        l.length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        l.length = 3;
        if (lead == 0xE0) l.low = 0xA0;   // no overlong forms
        if (lead == 0xED) l.high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        l.length = 4;
        if (lead == 0xF0) l.low = 0x90;
        if (lead == 0xF4) l.high = 0x8F;  // nothing past U+10FFFF
    }
    return l;
}

}  // namespace probe
