/*
 * Reads a stream into doubles by looking at its first piece: .npy data by its magic, then binary
 * elements when requested, then one column or plain text. The chosen reader gets that piece along
 * with the stream, because its bytes are already consumed. An empty optional means success and a
 * string is the error; doubtful input sets the warning and is still read.
 */
#include "source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <variant>

#include "npy.h"

namespace probe {
namespace {

// Reads until `text` holds `size` bytes or the stream ends.
void read_up_to(std::FILE* stream, std::string& text, std::size_t size) {
    const std::size_t had = text.size();
    if (size <= had) return;
    text.resize(size);
    // fread may return fewer bytes than asked, so the loop goes on from `got` until the stream
    // reports its end or an error; the resize after it drops the unfilled tail.
    std::size_t got = had;
    while (got < size && std::feof(stream) == 0 && std::ferror(stream) == 0)
        got += std::fread(text.data() + got, 1, size - got, stream);
    text.resize(got);
}

// ASCII text with a digit in it: binary numbers almost never are.
bool looks_like_text(std::string_view bytes) {
    const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) {
        return (c >= 0x20 && c < 0x7F) || c == '\n' || c == '\r' || c == '\t';
    });
    return ascii && bytes.find_first_of("0123456789") != std::string_view::npos;
}

// A header longer than this is not one NumPy writes.
constexpr std::size_t longest_npy_header = 1 << 20;

}  // namespace

std::optional<std::string> read_input(std::FILE* stream, const input_request& request,
                                      std::vector<double>& values, input_notes& notes,
                                      std::string& warning, const reading_hooks& hooks) {
    std::string start;
    read_up_to(stream, start, piece_size);
    if (std::ferror(stream) != 0) return std::string("read error: ") + std::strerror(errno);

    if (start.starts_with(npy_magic)) {
        const std::size_t length = npy_header_length(start);
        // The length is taken from the input, so it is checked before read_up_to resizes the
        // string to it.
        if (length > longest_npy_header) return std::string("the .npy header is too long");
        read_up_to(stream, start, length);
        const auto header = parse_npy_header(start);
        if (const auto* error = std::get_if<std::string>(&header)) return *error;
        const npy_header& npy = std::get<npy_header>(header);
        const binary_type asked = request.binary.value_or(binary_type::f64);
        // An f64 request and no request look the same here, so neither warns about an array of
        // another type.
        if (asked != binary_type::f64 && asked != npy.type) {
            warning = "the file is a .npy array of " + std::string(type_name(npy.type)) +
                      ", read as such, not as --binary=" + std::string(type_name(asked));
        }
        // The view into `start` skips the header and passes on the element bytes already read, so
        // `start` must outlive this call.
        return read_binary(stream, std::string_view(start).substr(npy.length), npy.type, values,
                           notes, npy.length, npy.count, hooks);
    }
    if (request.binary) {
        if (looks_like_text(start)) {
            warning = "the input looks like text, but --binary reads it as " +
                      std::string(type_name(*request.binary)) +
                      " values; leave --binary out to read text";
        }
        return read_binary(stream, start, *request.binary, values, notes, 0, std::nullopt, hooks);
    }
    if (request.column)
        return read_column(stream, start, *request.column, request.format, values, notes, hooks);
    return read_text(stream, start, values, notes, request.format, hooks);
}

}  // namespace probe
