// The values to sum, read from text (whitespace- or comma-separated numbers)
// or from little-endian binary64, with what reading them noticed.
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "number.h"

namespace probe {

struct input_notes {
    std::size_t rounded = 0;      // text whose value is not a binary64, rounded on input
    std::size_t underflowed = 0;  // of those, nonzero text that rounded to zero
    std::size_t subnormal = 0;
    std::size_t infinite = 0;
    std::size_t nan = 0;
};

// The kernels count in 32 bits.
inline constexpr std::size_t max_values = 2147483647;

// Splits text into numbers as it arrives, in pieces of any size: a number
// cut between two pieces is joined again. Positions in messages are lines
// and columns, counted from 1.
class text_reader {
public:
    // Messages name `place` (an argument, say) instead of a line, if given.
    text_reader(std::vector<double>& values, input_notes& notes, std::string place = {})
        : values_(values), notes_(notes), place_(std::move(place)) {}

    // False at the first bad number; error() then says which and where.
    bool feed(std::string_view piece);
    bool finish();
    const std::string& error() const { return error_; }

private:
    bool take(std::string_view token, std::size_t line, std::size_t column);
    bool store(const number& n, std::string_view token, std::size_t line, std::size_t column);

    std::vector<double>& values_;
    input_notes& notes_;
    std::string place_;
    std::string pending_;  // a number that the end of the last piece cut
    std::size_t pending_line_ = 1;
    std::size_t pending_column_ = 1;
    std::size_t line_ = 1;
    std::size_t column_ = 1;  // of the next byte
    std::string error_;
};

// Reads a whole stream. On failure the message (without the program's name)
// is returned, and nothing is added to `values` that a caller should use.
std::optional<std::string> read_text(std::FILE* stream, std::vector<double>& values,
                                     input_notes& notes);
std::optional<std::string> read_binary(std::FILE* stream, std::vector<double>& values,
                                       input_notes& notes);

// The notes for values that did not come from text.
void note_values(const std::vector<double>& values, input_notes& notes);

}  // namespace probe
