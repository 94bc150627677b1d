// The header of a NumPy .npy file: magic, version, and a Python dict
// literal naming the element type, the memory order and the shape.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "input/binary_type.h"

namespace probe {

inline constexpr std::string_view npy_magic = "\x93NUMPY";

struct npy_header {
    binary_type type = binary_type::f64;
    std::size_t count = 0;   // elements: the product of the shape
    std::size_t length = 0;  // bytes before the first element
    std::vector<std::size_t> shape;
    bool fortran_order = false;  // the first axis varies fastest in the file
};

// How many bytes of the file the header needs, read from its first bytes
// (magic, version, length field): 0 when `start` is too short to tell.
std::size_t npy_header_length(std::string_view start);

// The header at the start of `bytes`, which holds at least
// npy_header_length(bytes) bytes, or all of a header too long to read; or
// why it cannot be read. What NumPy's numpy.load refuses is refused.
std::variant<npy_header, std::string> parse_npy_header(std::string_view bytes);

}  // namespace probe
