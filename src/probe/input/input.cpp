/*
 * Turns a stream of text or of raw binary64 into a vector of doubles, tallying what was odd about
 * them. Text is read in fixed-size pieces and fed to a reader that carries its position, and a
 * number cut by a piece's end, from one call to the next. Such a number is parsed only once its
 * separator arrives or finish() is called, so finish() must follow the last feed. Binary input
 * skips parsing: its bytes land directly in the vector and are tallied afterwards.
 */
#include "input.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "number.h"

namespace probe {
namespace {

// A comma ranks with the blanks, so a run such as "1,,2" gives two values and no empty field.
constexpr std::array<bool, 256> separators = [] {
    std::array<bool, 256> table{};
    for (const char c : {' ', '\t', '\n', '\r', '\v', '\f', ','})
        table[static_cast<unsigned char>(c)] = true;
    return table;
}();

// The cast matters where char is signed: a byte above 0x7F would otherwise be a negative index.
bool is_separator(char c) { return separators[static_cast<unsigned char>(c)]; }

// A token as a message shows it: printable ASCII only, and not too long.
std::string shown(std::string_view token) {
    constexpr std::size_t longest = 40;
    std::string out;
    for (const char c : token.substr(0, longest)) {
        out += (c >= 0x20 && c < 0x7F) ? c : '?';
    }
    if (token.size() > longest) out += "...";
    return out;
}

void note_value(double x, input_notes& notes) {
    switch (std::fpclassify(x)) {
        case FP_SUBNORMAL:
            ++notes.subnormal;
            break;
        case FP_INFINITE:
            ++notes.infinite;
            break;
        case FP_NAN:
            ++notes.nan;
            break;
        default:
            break;
    }
}

// read_binary needs this to be a multiple of 8: a piece is 65536 bytes, or 8192 values.
constexpr std::size_t piece_size = 1 << 16;

// The bytes from here to the end of a stream that can seek (a file), or 0
// where it cannot tell (a pipe, a terminal).
std::size_t bytes_left(std::FILE* stream) {
    const long here = std::ftell(stream);
    if (here < 0 || std::fseek(stream, 0, SEEK_END) != 0) return 0;
    const long end = std::ftell(stream);
    if (std::fseek(stream, here, SEEK_SET) != 0) return 0;
    return end > here ? static_cast<std::size_t>(end - here) : 0;
}

}  // namespace

// For tokens joined across pieces, which have to be parsed again as a whole; feed() passes to
// store() what it parsed in place.
bool text_reader::take(std::string_view token, std::size_t line, std::size_t column) {
    return store(parse_number(token), token, line, column);
}

bool text_reader::store(const number& n, std::string_view token, std::size_t line,
                        std::size_t column) {
    if (n.status != number_status::ok) {
        const std::string where = (place_.empty() ? "line " + std::to_string(line) : place_) +
                                  ", column " + std::to_string(column) + ": '" + shown(token) +
                                  "' ";
        error_ = where + (n.status == number_status::not_a_number ? "is not a number"
                                                                  : "is beyond the binary64 range");
        return false;
    }
    // Tested before the push, so the vector never grows past the limit here.
    if (values_.size() == max_values) {
        error_ = "more than " + std::to_string(max_values) + " values";
        return false;
    }
    values_.push_back(n.value);
    if (!n.exact) ++notes_.rounded;
    if (n.underflowed) ++notes_.underflowed;
    note_value(n.value, notes_);
    return true;
}

bool text_reader::feed(std::string_view piece) {
    std::size_t i = 0;
    const std::size_t size = piece.size();
    if (!pending_.empty()) {
        // The rest of the number that the last piece cut.
        std::size_t end = 0;
        while (end < size && !is_separator(piece[end])) ++end;
        // If the piece opens with a separator, nothing is appended and the held number was already
        // complete.
        pending_.append(piece.substr(0, end));
        column_ += end;
        i = end;
        // No separator yet, so the number may go on through yet another piece.
        if (i == size) return true;
        std::string token;
        // Leaves pending_ empty, or the next piece would be joined to this number too.
        token.swap(pending_);
        if (!take(token, pending_line_, pending_column_)) return false;
    }
    while (i < size) {
        const char c = piece[i];
        if (is_separator(c)) {
            if (c == '\n') {
                ++line_;
                column_ = 1;
            } else {
                ++column_;
            }
            ++i;
            continue;
        }
        // The number is read where it starts; a separator must follow it.
        std::size_t length = 0;
        const number n = parse_number_prefix(piece.substr(i), length);
        std::size_t end = i + length;
        // For "12abc " the prefix ends at 'a', so the scan runs on to the blank and the message
        // shows all of '12abc'.
        if (end < size && !is_separator(piece[end])) {
            while (end < size && !is_separator(piece[end])) ++end;
            if (end < size) return store({}, piece.substr(i, end - i), line_, column_);
        }
        // "12" here may be followed by "5" in the next piece, so the parsed value is dropped and
        // the text kept.
        if (end == size) {
            // It may go on in the next piece.
            pending_.assign(piece.substr(i));
            pending_line_ = line_;
            pending_column_ = column_;
            column_ += end - i;
            return true;
        }
        if (!store(n, piece.substr(i, end - i), line_, column_)) return false;
        column_ += end - i;
        i = end;
    }
    return true;
}

bool text_reader::finish() {
    if (pending_.empty()) return true;
    std::string token;
    token.swap(pending_);
    return take(token, pending_line_, pending_column_);
}

std::optional<std::string> read_text(std::FILE* stream, std::vector<double>& values,
                                     input_notes& notes) {
    text_reader reader(values, notes);
    std::vector<char> piece(piece_size);
    for (bool first = true;; first = false) {
        const std::size_t got = std::fread(piece.data(), 1, piece.size(), stream);
        std::string_view text(piece.data(), got);
        // The byte order mark that Excel's "CSV UTF-8" and Notepad put first.
        constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
        // Removed before feeding, so that columns count from the first character after the mark.
        if (first && text.starts_with(byte_order_mark)) text.remove_prefix(byte_order_mark.size());
        if (!text.empty() && !reader.feed(text)) return reader.error();
        if (got < piece.size()) break;
    }
    // Checked before finish(), so a number cut short by a failed read is not stored as if
    // complete.
    if (std::ferror(stream) != 0) return std::string("read error: ") + std::strerror(errno);
    if (!reader.finish()) return reader.error();
    return std::nullopt;
}

// Fills from the front and finally resizes to the bytes read, so earlier contents of the vector
// are not kept. The extra piece reserved covers the last read, which finds the end.
std::optional<std::string> read_binary(std::FILE* stream, std::vector<double>& values,
                                       input_notes& notes) {
    // Read straight into the values, so the bytes are held once; from a
    // file, into room reserved for all of them, so nothing is copied again.
    values.reserve(std::min(max_values, bytes_left(stream) / sizeof(double)) +
                   piece_size / sizeof(double));
    std::size_t bytes = 0;
    for (;;) {
        // The bytes of the vector's current size, not of its reserved room.
        const std::size_t capacity = values.size() * sizeof(double);
        if (bytes + piece_size > capacity) {
            if (values.size() >= max_values)
                return "more than " + std::to_string(max_values) + " values";
            values.resize(values.size() + piece_size / sizeof(double));
        }
        // Fetched anew each time, since the resize may have moved the array.
        auto* base = reinterpret_cast<unsigned char*>(values.data());
        const std::size_t got = std::fread(base + bytes, 1, piece_size, stream);
        bytes += got;
        if (got < piece_size) break;
    }
    if (std::ferror(stream) != 0) return std::string("read error: ") + std::strerror(errno);
    // For example, 20 bytes leave a remainder of 4 and are refused.
    if (bytes % sizeof(double) != 0) {
        return std::to_string(bytes) + " bytes is not a whole number of 8-byte binary64 values";
    }
    values.resize(bytes / sizeof(double));
    if (values.size() > max_values) return "more than " + std::to_string(max_values) + " values";
    note_values(values, notes);
    return std::nullopt;
}

// Leaves the rounded and underflowed counts alone, as only parsing text can tell those.
void note_values(const std::vector<double>& values, input_notes& notes) {
    for (const double x : values) note_value(x, notes);
}

}  // namespace probe
