/*
 * Picks one column out of delimited text and turns its cells into numbers. Bytes run through a
 * state machine whose whole state is kept in the reader, so a piece may end anywhere, even inside
 * a quoted field or a CRLF. The first line is held back until it has decided the delimiter, unless
 * one was given. Each delimiter closes a field, each line end closes a field and its record, and a
 * header record settles which field a name means. Pieces are fed in order and finish() comes last;
 * a step that returns false has left its message in error_.
 */
#include "input/delimited.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "common/quoted.h"
#include "input/number.h"
#include "input/number_text.h"

namespace probe {
namespace {

std::string delimiter_name(char c) {
    return c == '\t' ? std::string("tab") : quoted(std::string_view(&c, 1));
}

constexpr char not_text[] =
    "byte 0x00 is not text; binary values are read with --binary, without --column";

// How many of the header's names a message lists.
constexpr std::size_t shown_names = 20;

std::string_view trimmed(std::string_view t) {
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
    return t;
}

}  // namespace

column_reader::column_reader(std::vector<double>& values, input_notes& notes, column_choice choice,
                             text_format format)
    : values_(values), notes_(notes), choice_(std::move(choice)), format_(format) {
    // A column chosen by name can only be found in a header, so a name implies one.
    if (!choice_.name.empty()) choice_.header = true;
    if (choice_.delimiter) delimiter_ = *choice_.delimiter;
}

bool column_reader::fail(std::size_t line, std::size_t column, const std::string& what) {
    error_ = "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + what;
    return false;
}

// The first line decides the delimiter where the user did not: the most
// frequent of comma, semicolon and tab outside quotes; a tie is refused.
bool column_reader::choose_delimiter(std::string_view first_line) {
    std::array<std::size_t, 3> counts{};
    const std::array<char, 3> candidates = {',', ';', '\t'};
    bool in_quotes = false;
    for (const char c : first_line) {
        // A doubled quote toggles twice and so changes nothing. In a;"b,c,d";e only the two
        // semicolons are counted.
        if (c == '"') in_quotes = !in_quotes;
        if (in_quotes) continue;
        for (std::size_t k = 0; k < candidates.size(); ++k) {
            if (c == candidates[k]) ++counts[k];
        }
    }
    // A decimal comma is inside numbers, not between them.
    if (format_.decimal_comma) counts[0] = 0;
    const auto most = std::max_element(counts.begin(), counts.end());
    if (*most == 0) {
        delimiter_ = format_.decimal_comma ? ';' : ',';  // one column: any will do
        return true;
    }
    if (std::count(counts.begin(), counts.end(), *most) > 1) {
        return fail(1, 1,
                    "line 1 has as many of two delimiters; pass --delimiter C to say which "
                    "separates the fields");
    }
    delimiter_ = candidates[static_cast<std::size_t>(most - counts.begin())];
    return true;
}

bool column_reader::feed(std::string_view piece) {
    if (delimiter_ != 0) return run(piece);
    // Held until the first line ends, which decides the delimiter.
    const auto line_end = piece.find_first_of("\r\n");
    // The line end is held too. Of a CRLF that is only the CR; the LF reaches run() with the rest,
    // where after_cr_ drops it.
    const std::size_t held = line_end == std::string_view::npos ? piece.size() : line_end + 1;
    if (first_line_.size() + held > longest_first_line) {
        return fail(1, 1,
                    "line 1 does not end within its first 1 MiB, where the delimiter is looked "
                    "for; pass --delimiter C to say which character separates the fields");
    }
    // Bytes that are not text are refused as they come, not after 1 MiB of them.
    if (const auto zero = piece.substr(0, held).find('\0'); zero != std::string_view::npos) {
        // Joined to the held bytes first, so that the column is counted from the start of the
        // line.
        first_line_.append(piece.substr(0, zero));
        return fail(1, character_count{}.of(first_line_) + 1, not_text);
    }
    first_line_.append(piece.substr(0, held));
    if (line_end == std::string_view::npos) return true;
    if (!choose_delimiter(first_line_)) return false;
    std::string first;
    // Swapped out so that first_line_ is left empty; with delimiter_ now set, later pieces go
    // straight to run().
    first.swap(first_line_);
    return run(first) && run(piece.substr(held));
}

bool column_reader::finish() {
    // The input was empty or had no line end, so what was held is the whole of it and decides the
    // delimiter only now.
    if (delimiter_ == 0) {
        if (!choose_delimiter(first_line_)) return false;
        std::string held;
        held.swap(first_line_);
        if (!run(held)) return false;
    }
    if (state_ == state::quoted) {
        return fail(field_line_, field_column_,
                    "a quoted field is not closed by the end of the input");
    }
    // Nothing is pending right after a line end. A last line without one still has an open record:
    // "1,2" stops within field 2, and "1," still owes an empty field 2.
    return state_ == state::field_start && field_ == 1 ? true : end_line();
}

bool column_reader::run(std::string_view piece) {
    // Only the chosen field is kept, and every field of a header.
    const auto keep = [&] { return field_ == choice_.index || (choice_.header && record_ == 1); };
    const auto kept = [&](char c) {
        // Only kept fields are held to longest_field; others may be of any length, as they are not
        // stored. The message points to where the field starts.
        if (text_.size() == longest_field) return fail(field_line_, field_column_, too_long(text_));
        text_ += c;
        return true;
    };
    for (const char c : piece) {
        const auto byte = static_cast<unsigned char>(c);
        // The place of this byte for messages, since column_ moves on before the state is looked
        // at.
        const std::size_t column = column_;
        // Printable ASCII, nearly every byte, takes none of the checks below.
        const bool printable = byte >= 0x20 && byte < 0x80;
        if (!printable) {
            // The LF of a CRLF: the CR ended the line already.
            if (c == '\n' && after_cr_) {
                // The CR may have been the last byte of the piece before. Within quotes the LF
                // still belongs to the text, but the line was already counted at the CR.
                after_cr_ = false;
                if (state_ == state::quoted && keep() && !kept(c)) return false;
                continue;
            }
            if (c == '\0') return fail(line_, column_, not_text);
            after_cr_ = c == '\r';
        } else {
            after_cr_ = false;
        }
        if (characters_.starts(byte)) ++column_;
        const bool line_end = !printable && (c == '\n' || c == '\r');
        switch (state_) {
            case state::field_start:
                // Kept for errors that show only once the field has ended, such as a cell that is
                // not a number.
                field_line_ = line_;
                field_column_ = column;
                if (c == '"') {
                    state_ = state::quoted;
                    quoted_ = true;
                    record_empty_ = false;
                    continue;
                }
                // The first byte is handled as unquoted at once, so a delimiter here closes an
                // empty field.
                state_ = state::unquoted;
                [[fallthrough]];
            case state::unquoted:
                if (c == delimiter_) {
                    // A delimiter alone makes a record: with commas, the line "," is two empty
                    // cells and not an empty line.
                    record_empty_ = false;
                    if (!end_field()) return false;
                    continue;
                }
                if (line_end) {
                    if (!next_line()) return false;
                    continue;
                }
                if (c == '"') {
                    return fail(line_, column,
                                "a quote inside a field that does not start with one; quote the "
                                "whole field and double the quotes in it");
                }
                // Blanks alone leave the record empty, so a line of spaces is passed over.
                if (c != ' ' && c != '\t') record_empty_ = false;
                if (keep() && !kept(c)) return false;
                continue;
            case state::quoted:
                if (c == '"') {
                    // This is either the closing quote or the first of a doubled one; the next
                    // byte decides, even if it comes in the next piece.
                    state_ = state::quote_in_quoted;
                    continue;
                }
                // Line ends within quotes are the field's own, and still count as lines.
                if (line_end) {
                    ++line_;
                    column_ = 1;
                }
                if (keep() && !kept(c)) return false;
                continue;
            case state::quote_in_quoted:
                if (c == '"') {  // a doubled quote is one quote
                    if (keep() && !kept(c)) return false;
                    state_ = state::quoted;
                    continue;
                }
                if (c == delimiter_) {
                    if (!end_field()) return false;
                    continue;
                }
                if (line_end) {
                    if (!next_line()) return false;
                    continue;
                }
                if (c == ' ') continue;
                return fail(line_, column,
                            "text after the closing quote of a field; double a quote inside a "
                            "quoted field");
        }
    }
    return true;
}

bool column_reader::next_line() {
    // The record ends before line_ moves on, so that its errors name the right line.
    if (!end_line()) return false;
    ++line_;
    column_ = 1;
    return true;
}

bool column_reader::end_line() {
    if (record_empty_ && field_ == 1) {
        // An empty line, as at the end of many files.
        text_.clear();
        // record_ stays as it is, so empty lines before a header do not take its place.
        state_ = state::field_start;
        return true;
    }
    return end_field() && end_record();
}

bool column_reader::end_field() {
    // Swapping leaves text_ empty for the next field on each of the returns below.
    std::string text;
    text.swap(text_);
    const bool was_quoted = quoted_;
    quoted_ = false;
    const std::size_t field = field_++;
    state_ = state::field_start;
    if (choice_.header && record_ == 1) {
        // A quoted name keeps its outer blanks, an unquoted one loses them. Names past shown_names
        // are still compared; only the list for the message is cut short.
        std::string name = was_quoted ? text : std::string(trimmed(text));
        if (!choice_.name.empty() && name == choice_.name) {
            if (named_ == 0) {
                named_ = field;
            } else if (named_again_ == 0) {
                named_again_ = field;
                named_again_column_ = field_column_;
            }
        }
        if (names_.size() < shown_names) names_.push_back(std::move(name));
        return true;
    }
    if (field != choice_.index) return true;
    const std::string_view token = trimmed(text);
    if (token.empty()) {
        if (format_.skip_empty) {
            ++notes_.skipped;
            return true;
        }
        return fail(field_line_, field_column_,
                    "the cell of column " + std::to_string(choice_.index) +
                        " is empty; pass --skip-empty to pass over empty cells");
    }
    std::string why;
    const std::optional<std::string> rewritten =
        format_.rewrites() ? plain_number(token, format_.decimal_comma, format_.thousands, why)
                           : std::optional<std::string>(token);
    if (!rewritten) return fail(field_line_, field_column_, why);
    const std::string& number_text = *rewritten;
    const number n = parse_number(number_text);
    if (n.status != number_status::ok) {
        // Takes the token as it stands in the input, not the rewritten text.
        std::string what = number_problem(n, token);
        // Hints go only to a token with a digit and a blank, comma or point. "1 234" gets the
        // remark on blanks; "1,234.5", with no thousands mark set, gets the one on --thousands.
        if (token.find_first_of(" ,.") != std::string_view::npos &&
            token.find_first_of("0123456789") != std::string_view::npos) {
            if (token.find_first_of(",.") == std::string_view::npos) {
                what += "; digit grouping by blanks is not read";
            } else if (format_.thousands == 0) {
                what += "; --thousands , reads grouped digits (1,234.5)";
                if (!format_.decimal_comma && token.find(',') != std::string_view::npos)
                    what += ", and --decimal-comma reads 1,5 as 1.5";
            }
        }
        if (record_ == 1 && n.status == number_status::not_a_number)
            what += "; if line 1 names the columns, pass --header";
        return fail(field_line_, field_column_, what);
    }
    if (!add_number(n, number_text, values_, notes_)) {
        // Set directly, without a line and column, as the limit is on the values as a whole.
        error_ = too_many_values();
        return false;
    }
    return true;
}

bool column_reader::end_record() {
    // field_ is already past the last field: after a;b it is 3, so there are 2 fields.
    const std::size_t fields = field_ - 1;
    field_ = 1;
    record_empty_ = true;
    if (choice_.header && record_ == 1) {
        // The header returns before the check for too few fields, which is for data lines.
        ++record_;
        if (choice_.name.empty()) return true;
        if (named_ == 0) {
            std::string known;
            for (const std::string& name : names_)
                known += (known.empty() ? "" : ", ") + quoted(name);
            if (fields > names_.size())
                known += " and " + std::to_string(fields - names_.size()) + " more";
            return fail(1, 1,
                        "no column is named " + quoted(choice_.name) + "; line 1 names " + known +
                            " (separated by " + delimiter_name(delimiter_) + ")");
        }
        if (named_again_ != 0) {
            const std::string first = std::to_string(named_);
            const std::string second = std::to_string(named_again_);
            return fail(1, named_again_column_,
                        "columns " + first + " and " + second + " are both named " +
                            quoted(choice_.name) + "; pass --header --column " + first +
                            " or --header --column " + second + " to say which");
        }
        // From here on the field is picked by the number found, as if the user had given it.
        choice_.index = named_;
        return true;
    }
    ++record_;
    if (fields < choice_.index) {
        return fail(line_, 1,
                    "this line has " + std::to_string(fields) +
                        (fields == 1 ? " field" : " fields") + " separated by " +
                        delimiter_name(delimiter_) + ", and no column " +
                        std::to_string(choice_.index));
    }
    return true;
}

std::optional<std::string> read_column(std::FILE* stream, std::string_view start,
                                       const column_choice& choice, text_format format,
                                       std::vector<double>& values, input_notes& notes,
                                       const reading_hooks& hooks) {
    // One reader serves the whole input, because the delimiter, open quotes and record count carry
    // over from piece to piece.
    column_reader reader(values, notes, choice, format);
    return read_pieces(reader, stream, start, values, hooks);
}

}  // namespace probe
