// A list of numbers in text, separated by whitespace or commas: its reader,
// and what every reader of values shares (binary_input.cpp, delimited.cpp).
#pragma once

#include <array>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "input/binary_type.h"
#include "input/characters.h"
#include "input/notes.h"
#include "input/number.h"
#include "input/pieces.h"

namespace probe {

// How a list of numbers in text is split. By default whitespace and commas
// separate values, and text that another convention would read otherwise
// (1,5 with a decimal comma, 1,234 with digit grouping, lines of delimited
// fields that make a table) is refused rather than guessed at.
struct text_format {
    bool all_fields = false;     // every field of a table is a value; 1,5 is two
    bool decimal_comma = false;  // 1,5 is 1.5; semicolons, tabs and spaces separate
    bool skip_empty = false;     // an empty field is passed over and counted
    char thousands = 0;          // groups digits: 1,234.5 with ','; 0 for none

    // Numbers are rewritten before they are read: 1,5 or 1,234.
    bool rewrites() const { return decimal_comma || thousands != 0; }
};

// The kernels count in 32 bits.
inline constexpr std::size_t max_values = 2147483647;

// The longest number, or field of a table, that is read: past it the text
// is refused and the limit said, so that no stream is held without bound.
inline constexpr std::size_t longest_field = 1 << 20;
std::string too_long(std::string_view start);

// Splits text into numbers as it arrives, in pieces of any size: a number
// cut between two pieces is joined again. Positions in messages are lines
// and columns of characters, counted from 1.
class list_reader {
public:
    // Messages name `place` (an argument, say) instead of a line, if given.
    list_reader(std::vector<double>& values, input_notes& notes, text_format format = {},
                std::string place = {});

    // False at the first bad number; error() then says which and where.
    bool feed(std::string_view piece);
    bool finish();
    const std::string& error() const { return error_; }

private:
    // A byte's part in splitting: within a value, or separating values.
    enum class role : unsigned char {
        token,
        blank,
        tab,
        newline,
        carriage,  // CR: a line end, or the start of a CRLF
        delimiter,
        semicolon,
        control
    };

    // Reads numbers alone between blanks and line ends from `i` on, the
    // common case, in a loop of its own; returns where it stopped.
    std::size_t numbers_alone(std::string_view piece, std::size_t i);
    bool take(std::string_view token, std::size_t line, std::size_t column);
    // `number_text` is what was read as the number, where it is not the token.
    bool store(const number& n, std::string_view token, std::size_t line, std::size_t column,
               std::string_view number_text = {});
    bool begin_value(std::string_view token, std::size_t line, std::size_t column,
                     bool comma_follows);
    bool delimiter(char c);
    bool end_word();
    bool end_line();
    void next_line();  // the next line starts, with no field open
    bool fail(std::size_t line, std::size_t column, const std::string& what);

    std::vector<double>& values_;
    input_notes& notes_;
    text_format format_;
    std::string place_;
    std::array<role, 256> roles_;
    std::string pending_;  // a number that the end of the last piece cut
    std::size_t pending_line_ = 1;
    std::size_t pending_column_ = 1;
    character_count pending_characters_;  // a character may be cut with the number
    std::size_t line_ = 1;
    std::size_t column_ = 1;             // of the next character
    bool carriage_ended_piece_ = false;  // the last piece ended in a CR that ended a line

    // The fields of this line: whether one is open (a value and no delimiter
    // after it yet), and where the last delimiter is when none is.
    bool field_open_ = false;
    bool delimited_ = false;  // a delimiter, or a tab, came after a value
    std::size_t delimiter_column_ = 0;
    char delimiter_char_ = 0;
    std::size_t line_values_ = 0;
    std::size_t table_lines_ = 0;  // lines of two or more delimited values
    std::size_t first_table_line_ = 0;

    // Values joined by commas with nothing between, as in 1,5 or 1,234,567:
    // which other reading of them is still possible.
    std::size_t word_values_ = 0;
    bool word_joined_ = false;  // the last byte was a comma after a value
    bool decimal_possible_ = false;
    bool grouping_possible_ = false;
    bool group_before_ = false;  // the last value was three digits alone
    std::string word_;
    std::size_t word_line_ = 0;
    std::size_t word_column_ = 0;
    std::string error_;
};

// Reads a whole stream of text, after the `start` already read from it. On
// failure the message (without the program's name) is returned, and nothing
// is added to `values` that a caller should use.
std::optional<std::string> read_text(std::FILE* stream, std::string_view start,
                                     std::vector<double>& values, input_notes& notes,
                                     text_format format = {}, const reading_hooks& hooks = {});

// Reads binary elements of `type` after the `start` already read, which
// began at byte `offset` of the file; `count`, when known, is how many the
// file must hold.
std::optional<std::string> read_binary(std::FILE* stream, std::string_view start, binary_type type,
                                       std::vector<double>& values, input_notes& notes,
                                       std::size_t offset = 0,
                                       std::optional<std::size_t> count = std::nullopt,
                                       const reading_hooks& hooks = {});

// Why `token`, read as `n`, is not a value.
std::string number_problem(const number& n, std::string_view token);
std::string too_many_values();

// Adds a value read from `text` to `values` and its notes; false when there
// are max_values already. Inline: the reader calls it for every number.
inline bool add_number(const number& n, std::string_view text, std::vector<double>& values,
                       input_notes& notes) {
    if (values.size() == max_values) return false;
    values.push_back(n.value);
    if (n.written.known) {
        notes.decimal.add(n.written.negative, n.written.significand, n.written.exponent);
    } else {
        notes.decimal.add(text);
    }
    if (!n.exact) ++notes.rounded;
    if (n.underflowed) ++notes.underflowed;
    note_value(n.value, notes);
    return true;
}

}  // namespace probe
