// One input stream, read as what it is: a .npy file by its magic, else
// binary elements when asked for, else text.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "input/binary_type.h"
#include "input/delimited.h"
#include "input/list_reader.h"
#include "input/npy_slice.h"

namespace probe {

struct input_request {
    std::optional<binary_type> binary;  // --binary[=TYPE]
    text_format format;
    std::optional<column_choice> column;  // --column: one column of delimited text
    bool nan_as_zero = false;             // --nan-as-zero: each NaN read as +0
    std::optional<npy_index> slice;       // --slice: the view a[slice] of a .npy array
};

// The values of the whole stream, or why they cannot be read. `warning` is
// set when the bytes may not be what the request says (text read as binary).
// The hooks are called between pieces: with a drain, the values are
// handed to it as they are read.
std::optional<std::string> read_stream(std::FILE* stream, const input_request& request,
                                       std::vector<double>& values, input_notes& notes,
                                       std::string& warning, const reading_hooks& hooks = {});

}  // namespace probe
