// The .npy header parser fed arbitrary bytes: it answers, a header or a
// reason, without reading past them, and a header it accepts lies within.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <variant>

#include "input/npy.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto exact = std::make_unique<char[]>(size + 1);
    if (size > 0) std::memcpy(exact.get(), data, size);
    const std::string_view bytes(exact.get(), size);
    const auto parsed = probe::parse_npy_header(bytes);
    if (const auto* header = std::get_if<probe::npy_header>(&parsed)) {
        if (header->length > size || header->length != probe::npy_header_length(bytes))
            std::abort();
    } else if (std::get<std::string>(parsed).empty()) {
        std::abort();
    }
    return 0;
}
