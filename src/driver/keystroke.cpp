#include "keystroke.h"

namespace keystroke {
namespace {

constexpr unsigned char escape = 0x1B;

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Bytes a UTF-8 character takes, judged from its first byte; 1 for ASCII and
// for bytes that cannot start a character.
std::size_t utf8_length(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 1;
}

scan scan_character(std::span<const unsigned char> bytes) {
    const std::size_t length = utf8_length(bytes[0]);
    for (std::size_t i = 1; i < bytes.size(); ++i) {
        if (!is_continuation(bytes[i])) return scan::complete;  // malformed: stop here
    }
    return bytes.size() < length ? scan::incomplete : scan::complete;
}

// ESC [ parameters intermediates final: parameters and intermediates are
// 0x20-0x3F, the final byte 0x40-0x7E. The Linux console's F1-F5 are
// ESC [ [ A to ESC [ [ E, one byte past the second '['.
scan scan_csi(std::span<const unsigned char> bytes) {
    if (bytes.size() >= 3 && bytes[2] == '[') {
        return bytes.size() >= 4 ? scan::complete : scan::incomplete;
    }
    for (std::size_t i = 2; i < bytes.size(); ++i) {
        const unsigned char byte = bytes[i];
        if (byte >= 0x20 && byte <= 0x3F) continue;
        return scan::complete;  // a final byte, or a stray one that ends it
    }
    return scan::incomplete;
}

}  // namespace

scan scan_bytes(std::span<const unsigned char> bytes) {
    if (bytes.size() >= max_bytes) return scan::complete;
    if (bytes[0] != escape) return scan_character(bytes);
    if (bytes.size() == 1) return scan::incomplete;
    switch (bytes[1]) {
        case '[':
            return scan_csi(bytes);
        case 'O':  // SS3: F1-F4 and application-mode cursor keys
            return bytes.size() >= 3 ? scan::complete : scan::incomplete;
        default:  // Alt (Meta) sends ESC before the key it modifies
            return scan_bytes(bytes.subspan(1));
    }
}

}  // namespace keystroke
