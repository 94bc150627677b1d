// One column of delimited text (RFC 4180: quoted fields, doubled quotes;
// lines end in LF, CRLF or a lone CR, as Python's csv reads them), read as
// it arrives, in pieces of any size.
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "input/characters.h"
#include "input/list_reader.h"

namespace probe {

struct column_choice {
    std::size_t index = 0;          // from 1, as cut -f counts; 0 when chosen by name
    std::string name;               // the header's name for it
    bool header = false;            // the first record names the columns
    std::optional<char> delimiter;  // else the first line's most frequent of , ; and tab
};

// How much of the first line is held to choose the delimiter: a line that
// does not end within it is refused, with --delimiter to pass instead.
inline constexpr std::size_t longest_first_line = 1 << 20;

class column_reader {
public:
    // `format` says whether numbers have a decimal comma and whether empty
    // cells are skipped.
    column_reader(std::vector<double>& values, input_notes& notes, column_choice choice,
                  text_format format);

    bool feed(std::string_view piece);
    bool finish();
    const std::string& error() const { return error_; }

private:
    enum class state : unsigned char { field_start, unquoted, quoted, quote_in_quoted };

    bool run(std::string_view piece);
    bool choose_delimiter(std::string_view first_line);
    bool end_line();
    bool next_line();  // the record ends with the line
    bool end_field();
    bool end_record();
    bool fail(std::size_t line, std::size_t column, const std::string& what);

    std::vector<double>& values_;
    input_notes& notes_;
    column_choice choice_;
    text_format format_;
    char delimiter_ = 0;  // 0 until the first line has been seen
    std::string first_line_;

    state state_ = state::field_start;
    bool after_cr_ = false;  // the last byte was a CR: an LF now ends no second line
    std::size_t line_ = 1;
    std::size_t column_ = 1;  // of the next character
    character_count characters_;
    std::size_t record_ = 1;
    std::size_t field_ = 1;  // within the record, from 1
    std::size_t field_line_ = 1;
    std::size_t field_column_ = 1;
    bool record_empty_ = true;        // nothing but blanks on this record so far
    bool quoted_ = false;             // the kept field was quoted
    std::string text_;                // the kept field: the chosen one, or any in the header
    std::vector<std::string> names_;  // the header's first fields, for a message
    std::size_t named_ = 0;           // the first field of the header with the chosen name
    std::size_t named_again_ = 0;     // a second one, which makes the name ambiguous
    std::size_t named_again_column_ = 0;
    std::string error_;
};

// Reads the chosen column of a whole stream, after the `start` already read.
std::optional<std::string> read_column(std::FILE* stream, std::string_view start,
                                       const column_choice& choice, text_format format,
                                       std::vector<double>& values, input_notes& notes,
                                       const reading_hooks& hooks = {});

}  // namespace probe
