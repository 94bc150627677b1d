// Reading a stream a piece at a time, in constant memory, with what a
// caller is told between pieces.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace probe {

// What Excel's "CSV UTF-8" and Notepad put first, and readers pass over.
inline constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// How much a reader takes from a stream at a time.
inline constexpr std::size_t piece_size = 1 << 16;

// What a reader calls between the pieces of a stream.
struct reading_hooks {
    // Takes the values read so far and empties the vector: a stream read
    // with one is never held whole.
    std::function<void(std::vector<double>&)> drain;
    // The bytes of the stream read so far.
    std::function<void(std::size_t)> progress;

    void after_piece(std::vector<double>& values, std::size_t bytes) const {
        if (drain) drain(values);
        if (progress) progress(bytes);
    }
};

// Feeds a whole stream to a reader of text (feed, finish, error) a piece at
// a time, after the `start` already read, a byte order mark at its start
// passed over; the message of the first failure, if any.
template <class Reader>
std::optional<std::string> read_pieces(Reader& reader, std::FILE* stream, std::string_view start,
                                       std::vector<double>& values, const reading_hooks& hooks) {
    if (start.starts_with(byte_order_mark)) start.remove_prefix(byte_order_mark.size());
    if (!start.empty() && !reader.feed(start)) return reader.error();
    std::size_t bytes = start.size();
    std::vector<char> piece(piece_size);
    // Not read again once it ended: a terminal would wait for a second end.
    while (std::feof(stream) == 0 && std::ferror(stream) == 0) {
        const std::size_t got = std::fread(piece.data(), 1, piece.size(), stream);
        if (got > 0 && !reader.feed({piece.data(), got})) return reader.error();
        bytes += got;
        hooks.after_piece(values, bytes);
    }
    if (std::ferror(stream) != 0) return std::string("read error: ") + std::strerror(errno);
    if (!reader.finish()) return reader.error();
    return std::nullopt;
}

}  // namespace probe
