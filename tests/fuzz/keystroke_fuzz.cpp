// The keystroke scanner fed arbitrary terminal bytes, as the key wait feeds
// it: one byte more each time, until it says a keystroke is complete.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "keystroke.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Cut the stream into keystrokes the way the reader does. Each scan sees
    // a buffer of exactly the bytes read so far, so that the address
    // sanitizer catches any read past them.
    std::size_t start = 0;
    while (start < size) {
        std::size_t length = 0;
        keystroke::scan result = keystroke::scan::incomplete;
        while (result == keystroke::scan::incomplete && start + length < size) {
            ++length;
            const auto exact = std::make_unique<unsigned char[]>(length);
            for (std::size_t i = 0; i < length; ++i) exact[i] = data[start + i];
            result = keystroke::scan_bytes(std::span<const unsigned char>(exact.get(), length));
            // No keystroke is longer than the scanner's maximum.
            require(result == keystroke::scan::complete || length < keystroke::max_bytes);
        }
        // A byte that is neither ESC nor a UTF-8 lead is a key by itself.
        const std::uint8_t first = data[start];
        if (first < 0x80 && first != 0x1B)
            require(length == 1 && result == keystroke::scan::complete);
        start += length;
    }
    return 0;
}
