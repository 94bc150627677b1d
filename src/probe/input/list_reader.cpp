#include "input/list_reader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <utility>

#include "common/quoted.h"
#include "input/number.h"
#include "input/number_fast.h"
#include "input/number_stages.h"
#include "input/number_text.h"

namespace probe {
namespace {

// Digit patterns that another convention gives a meaning to.
bool is_digits(std::string_view t) {
    return !t.empty() &&
           std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string_view without_sign(std::string_view t) {
    if (t.starts_with('+') || t.starts_with('-')) t.remove_prefix(1);
    return t;
}

// `t` without the exponent that ends it, if any; "x" for a malformed one.
std::string_view without_exponent(std::string_view t) {
    const auto e = t.find_first_of("eE");
    if (e == std::string_view::npos) return t;
    std::string_view exponent = t.substr(e + 1);
    if (exponent.starts_with('+') || exponent.starts_with('-')) exponent.remove_prefix(1);
    return is_digits(exponent) ? t.substr(0, e) : std::string_view{"x"};
}

// Before a decimal comma: 1, 12 or 1.234.567, digits grouped by dots.
bool integer_part(std::string_view t) {
    t = without_sign(t);
    std::size_t dot = t.find('.');
    if (!is_digits(t.substr(0, dot))) return false;
    while (dot != std::string_view::npos) {
        t.remove_prefix(dot + 1);
        dot = t.find('.');
        const std::string_view group = t.substr(0, dot);
        if (group.size() != 3 || !is_digits(group)) return false;
    }
    return true;
}

// After a decimal comma: digits, and an exponent.
bool fraction_part(std::string_view t) { return is_digits(without_exponent(t)); }

// The first of digits grouped by commas: one to three digits.
bool leading_group(std::string_view t) {
    t = without_sign(t);
    return t.size() <= 3 && is_digits(t);
}

// The last group: three digits, then perhaps a fraction and an exponent.
bool last_group(std::string_view t) {
    t = without_exponent(t);
    if (t.size() < 3 || !is_digits(t.substr(0, 3))) return false;
    const std::string_view fraction = t.substr(3);
    return fraction.empty() ||
           (fraction[0] == '.' && (fraction.size() == 1 || is_digits(fraction.substr(1))));
}

}  // namespace

std::string number_problem(const number& n, std::string_view token) {
    std::string what = quoted(token);
    if (n.status == number_status::too_large) return what + " is beyond the binary64 range";
    what += " is not a number";
    if (const std::string character = first_non_ascii(token); !character.empty())
        what += " (" + character + " is not read)";
    return what;
}

std::string too_long(std::string_view start) {
    return quoted(start) + " is longer than 1 MiB (" + std::to_string(longest_field) +
           " bytes), the longest number or field read";
}

std::string too_many_values() { return "more than " + std::to_string(max_values) + " values"; }

list_reader::list_reader(std::vector<double>& values, input_notes& notes, text_format format,
                         std::string place)
    : values_(values), notes_(notes), format_(format), place_(std::move(place)) {
    roles_.fill(role::token);
    for (int c = 0; c < 0x20; ++c) roles_[static_cast<std::size_t>(c)] = role::control;
    roles_[0x7F] = role::control;
    for (const char c : {' ', '\v', '\f'}) roles_[static_cast<unsigned char>(c)] = role::blank;
    roles_['\r'] = role::carriage;
    roles_['\t'] = role::tab;
    roles_['\n'] = role::newline;
    const bool semicolon_delimits = format.decimal_comma || format.all_fields;
    roles_[','] = format.decimal_comma || format.thousands == ',' ? role::token : role::delimiter;
    roles_[';'] = semicolon_delimits ? role::delimiter : role::semicolon;
}

bool list_reader::fail(std::size_t line, std::size_t column, const std::string& what) {
    error_ = place_.empty() ? "line " + std::to_string(line) : place_;
    error_ += ", column " + std::to_string(column) + ": " + what;
    return false;
}

bool list_reader::take(std::string_view token, std::size_t line, std::size_t column) {
    if (!format_.rewrites()) return store(parse_number(token), token, line, column);
    std::string why;
    const std::optional<std::string> text =
        plain_number(token, format_.decimal_comma, format_.thousands, why);
    if (!text) return fail(line, column, why);
    return store(parse_number(*text), token, line, column, *text);
}

bool list_reader::store(const number& n, std::string_view token, std::size_t line,
                        std::size_t column, std::string_view number_text) {
    if (n.status != number_status::ok) {
        std::string what = number_problem(n, token);
        // A word first on line 1 may be a table's header; a word among
        // numbers is not.
        if (place_.empty() && line == 1 && line_values_ == 0 &&
            n.status == number_status::not_a_number && !token.empty() &&
            std::isalpha(static_cast<unsigned char>(token[0])) != 0) {
            what += "; if line 1 names the columns of a table, pass --column NAME";
        }
        if (place_.empty() && !is_utf8(token))
            what += "; the bytes are not text: pass --binary to read binary values";
        return fail(line, column, what);
    }
    if (!add_number(n, number_text.empty() ? token : number_text, values_, notes_)) {
        error_ = too_many_values();
        return false;
    }

    field_open_ = true;
    ++line_values_;
    if (!word_joined_) return true;
    // Values joined by a comma: 1,5 and 1,234 mean one number elsewhere.
    if (word_values_ == 1) {
        decimal_possible_ = decimal_possible_ && fraction_part(token);
    } else {
        decimal_possible_ = false;
        // A group between two others is three digits exactly.
        if (!group_before_) grouping_possible_ = false;
    }
    group_before_ = token.size() == 3 && is_digits(token);
    grouping_possible_ = grouping_possible_ && last_group(token);
    constexpr std::size_t longest_word = 80;
    if (word_.size() < longest_word) {
        word_ += ',';
        word_.append(token);
    }
    ++word_values_;
    word_joined_ = false;
    return true;
}

bool list_reader::begin_value(std::string_view token, std::size_t line, std::size_t column,
                              bool comma_follows) {
    if (word_joined_ || !comma_follows) return true;
    // The first of values joined by commas: which readings as one number it allows.
    word_.assign(token.substr(0, 80));
    word_line_ = line;
    word_column_ = column;
    word_values_ = 1;
    decimal_possible_ = integer_part(token);
    grouping_possible_ = leading_group(token);
    group_before_ = false;
    return true;
}

bool list_reader::delimiter(char c) {
    if (!field_open_) {
        if (!format_.skip_empty) {
            std::string what = "an empty field before this ";
            what += quoted(std::string_view(&c, 1));
            return fail(line_, column_, what + "; pass --skip-empty to pass over empty fields");
        }
        ++notes_.skipped;
    }
    field_open_ = false;
    delimited_ = true;
    delimiter_char_ = c;
    delimiter_column_ = column_;
    if (word_joined_) return end_word();  // two delimiters in a row
    word_joined_ = word_values_ > 0;
    return true;
}

bool list_reader::end_word() {
    const bool ambiguous =
        word_values_ >= 2 && (decimal_possible_ || grouping_possible_) && !format_.all_fields;
    word_values_ = 0;
    word_joined_ = false;
    if (!ambiguous) return true;
    return fail(word_line_, word_column_,
                quoted(word_) +
                    " could be one number, with a decimal comma or digits grouped by commas, or "
                    "several values; pass --decimal-comma to read 1,5 as 1.5, --thousands , to "
                    "read 1,234 as 1234, --column N to read one column of a table, or "
                    "--all-fields if the commas separate values");
}

void list_reader::next_line() {
    field_open_ = false;
    line_values_ = 0;
    ++line_;
    column_ = 1;
}

bool list_reader::end_line() {
    if (!field_open_ && delimiter_column_ != 0) {
        if (!format_.skip_empty) {
            return fail(line_, delimiter_column_ + 1,
                        "an empty field at the end of the line; pass --skip-empty to pass over "
                        "empty fields");
        }
        ++notes_.skipped;
    }
    if (delimited_ && line_values_ >= 2 && !format_.all_fields) {
        if (table_lines_++ == 0) {
            first_table_line_ = line_;
        } else {
            std::string what = "lines " + std::to_string(first_table_line_) + " and " +
                               std::to_string(line_) + " hold fields separated by ";
            what += delimiter_char_ == '\t' ? std::string("tabs")
                                            : quoted(std::string_view(&delimiter_char_, 1));
            return fail(line_, 1,
                        what +
                            ", as a table does; pass --column N to sum one column, or "
                            "--all-fields to sum every field");
        }
    }
    field_open_ = false;
    delimited_ = false;
    delimiter_column_ = 0;
    line_values_ = 0;
    return true;
}

// Short decimal text alone between blanks and line ends, nearly every
// number people's files hold, in a loop whose state stays in registers. It
// stops before anything else: another separator, a number cut by the
// piece's end, one with a note of its own (infinite, subnormal, rounded to
// zero), one that the product cannot settle, long text and every other
// form, which the general loop reads.
std::size_t list_reader::numbers_alone(std::string_view piece, std::size_t i) {
    using namespace number_stages;
    const char* const first = piece.data();
    const char* const last = first + piece.size();
    const char* p = first + i;
    std::size_t line = line_;
    // Where the line starts, as an offset into the piece: before it (in
    // modular arithmetic) when the line began in an earlier piece.
    std::size_t line_start = i + 1 - column_;
    bool field_open = field_open_;
    std::size_t line_values = line_values_;
    std::size_t room = max_values - values_.size();
    std::size_t rounded = 0;
    decimal_sum::run decimal(notes_.decimal);
    const auto role_of = [&](const char* c) { return roles_[static_cast<unsigned char>(*c)]; };
    const auto line_starts = [&](const char* start) {
        ++line;
        line_start = static_cast<std::size_t>(start - first);
        field_open = false;
        line_values = 0;
    };
    while (p != last) {
        const role r = role_of(p);
        if (r == role::blank || r == role::newline) {
            ++p;
            if (r == role::newline) line_starts(p);
            continue;
        }
        if (r == role::carriage) {
            if (p + 1 == last) break;  // the next piece says whether an LF follows
            p += p[1] == '\n' ? 2 : 1;
            line_starts(p);
            continue;
        }
        if (room == 0) break;
        // Text that is not decimal (words, '+', separators) is no valid scan.
        const decimal_scan pns = fast_float_adapter::scan_decimal(p, last);
        if (!pns.valid || pns.end == last) break;
        const role after = role_of(pns.end);
        if (after != role::blank && after != role::newline && after != role::carriage) break;
        if (after == role::carriage && pns.end + 1 == last) break;
        double magnitude = 0;
        if (!clinger_fast_path(pns, magnitude)) {
            if (!short_decimal(pns) || !lemire_product(pns, magnitude)) break;
            if (!std::isnormal(magnitude) && (magnitude != 0 || pns.significand != 0)) break;
        }
        values_.push_back(pns.negative ? -magnitude : magnitude);
        rounded += short_decimal_is_exact(pns.significand, pns.exponent) ? 0 : 1;
        decimal.add(pns.negative, pns.significand, pns.exponent);
        --room;
        // The separator after it, taken at once.
        p = pns.end + 1;
        if (after == role::carriage && *p == '\n') ++p;
        if (after == role::newline || after == role::carriage) {
            line_starts(p);
        } else {
            field_open = true;
            ++line_values;
        }
    }
    decimal.close();
    notes_.rounded += rounded;
    line_ = line;
    column_ = static_cast<std::size_t>(p - first) - line_start + 1;
    field_open_ = field_open;
    line_values_ = line_values;
    return static_cast<std::size_t>(p - first);
}

bool list_reader::feed(std::string_view piece) {
    std::size_t i = 0;
    const std::size_t size = piece.size();
    const auto role_of = [&](std::size_t k) {
        return roles_[static_cast<unsigned char>(piece[k])];
    };
    const auto token_end = [&](std::size_t k) {
        while (k < size && role_of(k) == role::token) ++k;
        return k;
    };
    // The LF of a CRLF that the last piece cut: its CR ended the line.
    if (std::exchange(carriage_ended_piece_, false) && size > 0 && piece[0] == '\n') i = 1;
    if (!pending_.empty()) {
        // The rest of the number that the last piece cut.
        const std::size_t end = token_end(0);
        if (pending_.size() + end > longest_field)
            return fail(pending_line_, pending_column_, too_long(pending_));
        pending_.append(piece.substr(0, end));
        column_ += pending_characters_.of(piece.substr(0, end));
        i = end;
        if (i == size) return true;
        std::string token;
        token.swap(pending_);
        if (!begin_value(token, pending_line_, pending_column_, piece[end] == ',') ||
            !take(token, pending_line_, pending_column_))
            return false;
    }
    while (i < size) {
        // Values joined by commas, and delimited lines, take the steps below.
        if (!format_.rewrites() && word_values_ == 0 && !delimited_) {
            i = numbers_alone(piece, i);
            if (i == size) break;
        }
        const char c = piece[i];
        switch (role_of(i)) {
            case role::token:
                break;
            case role::blank:
                // Values joined by commas are looked at only where there are some.
                if (word_values_ != 0 && !end_word()) return false;
                ++column_;
                ++i;
                continue;
            case role::tab:
                if (word_values_ != 0 && !end_word()) return false;
                if (field_open_) {
                    delimited_ = true;
                    delimiter_char_ = '\t';
                }
                ++column_;
                ++i;
                continue;
            case role::carriage:
                // A CR ends a line, as a lone one does in old Mac files; in a
                // CRLF the LF ends it.
                if (i + 1 < size && piece[i + 1] == '\n') {
                    ++i;
                    continue;
                }
                carriage_ended_piece_ = i + 1 == size;
                [[fallthrough]];
            case role::newline:
                if (word_values_ != 0 && !end_word()) return false;
                // A line without delimiters is no table and has no empty field.
                if (delimited_ && !end_line()) return false;
                next_line();
                ++i;
                continue;
            case role::delimiter:
                if (!delimiter(c)) return false;
                ++column_;
                ++i;
                continue;
            case role::semicolon:
                return fail(line_, column_,
                            "';' separates fields, as in a table with decimal commas; pass "
                            "--column N to sum one column (with --decimal-comma to read 1,5 as "
                            "1.5), or --all-fields to sum every field");
            case role::control: {
                char name[8];
                std::snprintf(name, sizeof name, "0x%02X", static_cast<unsigned char>(c));
                return fail(line_, column_,
                            std::string("byte ") + name +
                                " is not text; pass --binary to read binary values");
            }
        }
        // The number is read where it starts; a separator must follow it.
        std::size_t length = 0;
        number n =
            format_.rewrites() ? number{} : parse_number_prefix_fast(piece.substr(i), length);
        std::size_t end = format_.rewrites() ? token_end(i) : i + length;
        if (end < size && role_of(end) == role::token) {
            end = token_end(end);
            n = {};
        }
        if (end == size) {
            // It may go on in the next piece.
            pending_.assign(piece.substr(i));
            pending_line_ = line_;
            pending_column_ = column_;
            pending_characters_ = {};
            column_ += pending_characters_.of(pending_);
            return true;
        }
        const std::string_view token = piece.substr(i, end - i);
        if (!begin_value(token, line_, column_, piece[end] == ',')) return false;
        if (!(format_.rewrites() ? take(token, line_, column_) : store(n, token, line_, column_)))
            return false;
        column_ += character_count{}.of(token);
        i = end;
    }
    return true;
}

bool list_reader::finish() {
    if (!pending_.empty()) {
        std::string token;
        token.swap(pending_);
        if (!begin_value(token, pending_line_, pending_column_, false) ||
            !take(token, pending_line_, pending_column_))
            return false;
    }
    return end_word() && end_line();
}

std::optional<std::string> read_text(std::FILE* stream, std::string_view start,
                                     std::vector<double>& values, input_notes& notes,
                                     text_format format, const reading_hooks& hooks) {
    list_reader reader(values, notes, format);
    return read_pieces(reader, stream, start, values, hooks);
}

}  // namespace probe
