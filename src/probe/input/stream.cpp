#include "input/stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <variant>

#include "input/notes.h"
#include "input/npy.h"

namespace probe {
namespace {

// Reads until `text` holds `size` bytes or the stream ends.
void read_up_to(std::FILE* stream, std::string& text, std::size_t size) {
    // Bytes already in `text` stay and count towards `size`, so a second call with a larger size
    // reads just the difference.
    const std::size_t had = text.size();
    if (size <= had) return;
    text.resize(size);
    std::size_t got = had;
    while (got < size && std::feof(stream) == 0 && std::ferror(stream) == 0)
        got += std::fread(text.data() + got, 1, size - got, stream);
    text.resize(got);
}

// ASCII text with a digit in it: binary numbers almost never are.
bool looks_like_text(std::string_view bytes) {
    // An empty piece passes all_of but has no digit, so it does not count as text.
    const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) {
        return (c >= 0x20 && c < 0x7F) || c == '\n' || c == '\r' || c == '\t';
    });
    return ascii && bytes.find_first_of("0123456789") != std::string_view::npos;
}

// The wide encoding that text starting with `bytes` is in, by its byte
// order mark, or by ASCII characters each beside a zero byte: the name that
// iconv takes, or "" for none.
std::string_view wide_encoding(std::string_view bytes) {
    // The UTF-32LE mark begins with the UTF-16 mark FF FE, so the longer marks must be tested
    // first. Their zero bytes need the explicit length 4, or the literal would end early.
    if (bytes.starts_with(std::string_view("\xFF\xFE\0\0", 4))) return "UTF-32LE";
    if (bytes.starts_with(std::string_view("\0\0\xFE\xFF", 4))) return "UTF-32BE";
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) return "UTF-16";
    const std::size_t pairs = std::min<std::size_t>(bytes.size() / 2, 16);
    // Without a mark, input of fewer than four bytes has under two pairs and is not judged.
    if (pairs < 2) return {};
    const auto ascii = [](char c) {
        return (c >= 0x20 && c < 0x7F) || c == '\n' || c == '\r' || c == '\t';
    };
    bool little = true;
    bool big = true;
    // The bytes 31 00 0A 00, a "1" and a newline, keep `little` true and clear `big` at the first
    // pair. The ASCII test excludes zero, so at most one of the two survives.
    for (std::size_t k = 0; k < pairs; ++k) {
        const char first = bytes[2 * k];
        const char second = bytes[2 * k + 1];
        little = little && ascii(first) && second == '\0';
        big = big && first == '\0' && ascii(second);
    }
    return little ? "UTF-16LE" : big ? "UTF-16BE" : "";
}

// More than any header that is read.
constexpr std::size_t longest_npy_header = 1 << 16;

// The view a[index] of the .npy array whose elements follow `start`: each
// piece's chosen elements kept, in the view's order. Notes count those
// alone. A view that runs backwards is held and handed on at the end.
std::optional<std::string> read_npy_view(std::FILE* stream, std::string_view start,
                                         const npy_header& npy, const npy_selection& view,
                                         std::vector<double>& values, input_notes& notes,
                                         const reading_hooks& hooks) {
    const bool backwards = view.step < 0;
    const auto stride = static_cast<std::size_t>(backwards ? -view.step : view.step);
    // The view's elements in file order: its lowest is its first or its last.
    const std::size_t lowest = backwards ? view.first - (view.count - 1) * stride : view.first;
    std::size_t seen = 0;   // elements of the file so far
    std::size_t taken = 0;  // of the view
    std::vector<double> chosen;
    const bool streaming = static_cast<bool>(hooks.drain);
    if (!streaming || backwards) chosen.reserve(std::min<std::size_t>(view.count, 1 << 20));
    input_notes all_elements;  // what the reader notes of every element, not kept
    reading_hooks picking;
    picking.progress = hooks.progress;
    picking.drain = [&](std::vector<double>& piece) {
        for (const double x : piece) {
            const std::size_t at = seen++;
            if (taken == view.count || at < lowest || (at - lowest) % stride != 0) continue;
            ++taken;
            note_value(x, notes);
            chosen.push_back(x);
        }
        piece.clear();
        if (streaming && !backwards && hooks.drain) hooks.drain(chosen);
    };
    auto error =
        read_binary(stream, start, npy.type, values, all_elements, npy.length, npy.count, picking);
    if (error) return error;
    if (backwards) std::reverse(chosen.begin(), chosen.end());
    if (streaming) {
        if (!chosen.empty()) hooks.drain(chosen);
    } else {
        values = std::move(chosen);
    }
    return std::nullopt;
}

}  // namespace

namespace {

std::optional<std::string> read_as_written(std::FILE* stream, const input_request& request,
                                           std::vector<double>& values, input_notes& notes,
                                           std::string& warning, const reading_hooks& hooks) {
    std::string start;
    read_up_to(stream, start, piece_size);
    if (std::ferror(stream) != 0) return std::string("read error: ") + std::strerror(errno);

    if (start.starts_with(npy_magic)) {
        // A header too long to read is refused by its length alone.
        read_up_to(stream, start, std::min(npy_header_length(start), longest_npy_header));
        const auto header = parse_npy_header(start);
        if (const auto* error = std::get_if<std::string>(&header)) return *error;
        const npy_header& npy = std::get<npy_header>(header);
        const binary_type asked = request.binary.value_or(binary_type::f64);
        if (asked != binary_type::f64 && asked != npy.type) {
            warning = "the file is a .npy array of " + std::string(type_name(npy.type)) +
                      ", read as such, not as --binary=" + std::string(type_name(asked));
        }
        if (request.slice) {
            const auto view = select_elements(*request.slice, npy.shape, npy.fortran_order);
            if (const auto* error = std::get_if<std::string>(&view)) return *error;
            return read_npy_view(stream, std::string_view(start).substr(npy.length), npy,
                                 std::get<npy_selection>(view), values, notes, hooks);
        }
        return read_binary(stream, std::string_view(start).substr(npy.length), npy.type, values,
                           notes, npy.length, npy.count, hooks);
    }
    if (request.slice) {
        return "--slice picks a view of a .npy array, and this input is not a .npy file; save "
               "the array with numpy.save, or leave --slice out";
    }
    if (request.binary) {
        if (looks_like_text(start)) {
            warning = "the input looks like text, but --binary reads it as " +
                      std::string(type_name(*request.binary)) +
                      " values; leave --binary out to read text";
        }
        return read_binary(stream, start, *request.binary, values, notes, 0, std::nullopt, hooks);
    }
    if (const std::string_view encoding = wide_encoding(start); !encoding.empty()) {
        return "line 1, column 1: the text is " + std::string(encoding) +
               ", which is not read; convert it to UTF-8, as iconv -f " + std::string(encoding) +
               " -t UTF-8 does";
    }
    if (request.column)
        return read_column(stream, start, *request.column, request.format, values, notes, hooks);
    return read_text(stream, start, values, notes, request.format, hooks);
}

}  // namespace

std::optional<std::string> read_stream(std::FILE* stream, const input_request& request,
                                       std::vector<double>& values, input_notes& notes,
                                       std::string& warning, const reading_hooks& hooks) {
    if (!request.nan_as_zero)
        return read_as_written(stream, request, values, notes, warning, hooks);
    // Each piece's NaNs read as +0 before the caller sees it.
    reading_hooks zeroing = hooks;
    // An empty drain stays empty, so the readers still see that none was given. The lambda holds
    // references to the caller's drain and notes, which outlive the local `zeroing`.
    if (hooks.drain) {
        zeroing.drain = [&notes, &drain = hooks.drain](std::vector<double>& piece) {
            read_nans_as_zero(piece, notes);
            drain(piece);
        };
    }
    // The error is held back so that the pass over `values` also runs after a failed read.
    auto error = read_as_written(stream, request, values, notes, warning, zeroing);
    read_nans_as_zero(values, notes);
    return error;
}

}  // namespace probe
