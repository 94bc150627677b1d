// Binary elements of any of the four types, read in pieces into binary64.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "input/large_array.h"
#include "input/list_reader.h"

namespace probe {
namespace {

// The bytes from here to the end of a stream that can seek (a file), or 0
// where it cannot tell (a pipe, a terminal).
std::size_t bytes_left(std::FILE* stream) {
    // The position is put back after the jump to the end, so the next fread goes on from `here`. A
    // result of 0 only means that less is reserved up front.
    const long here = std::ftell(stream);
    if (here < 0 || std::fseek(stream, 0, SEEK_END) != 0) return 0;
    const long end = std::ftell(stream);
    if (std::fseek(stream, here, SEEK_SET) != 0) return 0;
    return end > here ? static_cast<std::size_t>(end - here) : 0;
}

std::uint64_t swapped(std::uint64_t x) { return __builtin_bswap64(x); }
std::uint32_t swapped(std::uint32_t x) { return __builtin_bswap32(x); }

// Appends the whole elements of `bytes` as binary64.
template <typename Bits, typename Float>
void convert(std::string_view bytes, bool big, std::vector<double>& values) {
    // The division drops a partial element at the end, so callers pass whole elements only.
    const std::size_t count = bytes.size() / sizeof(Bits);
    const std::size_t at = values.size();
    values.resize(at + count);
    double* out = values.data() + at;
    for (std::size_t k = 0; k < count; ++k) {
        Bits bits;
        // Copied rather than cast: the bytes may sit at any address, and reading them through a
        // Bits pointer would break the alignment and aliasing rules.
        std::memcpy(&bits, bytes.data() + k * sizeof(Bits), sizeof bits);
        if (big) bits = swapped(bits);
        Float x;
        std::memcpy(&x, &bits, sizeof x);
        out[k] = static_cast<double>(x);  // float32 to binary64 is exact
    }
}

void append(std::string_view bytes, binary_type type, std::vector<double>& values) {
    if (size_of(type) == 8) {
        convert<std::uint64_t, double>(bytes, big_endian(type), values);
    } else {
        convert<std::uint32_t, float>(bytes, big_endian(type), values);
    }
}

}  // namespace

std::optional<std::string> read_binary(std::FILE* stream, std::string_view start, binary_type type,
                                       std::vector<double>& values, input_notes& notes,
                                       std::size_t offset, std::optional<std::size_t> count,
                                       const reading_hooks& hooks) {
    const std::size_t size = size_of(type);
    // From a file, room for every element is reserved before the first.
    const std::size_t expected = count ? *count : (start.size() + bytes_left(stream)) / size;
    const bool streaming = static_cast<bool>(hooks.drain);
    // Drained values may add up to more than max_values, so with a drain neither the limit nor the
    // reservation applies. Otherwise an array that is too large is refused before more of it is
    // read.
    if (!streaming) {
        if (expected > max_values) return too_many_values();
        reserve_values(values, expected);
    }
    std::size_t total = 0;  // values, drained ones included

    std::size_t bytes = 0;
    std::string carry;  // the start of an element that a piece cut
    const auto take = [&](std::string_view piece) {
        const std::size_t before = values.size();
        bytes += piece.size();
        // Completes the element that the last piece cut. With 8-byte elements and 3 bytes carried,
        // 5 are missing; if this piece holds only 2, carry grows to 5 and waits, and the hook is
        // not called.
        if (!carry.empty()) {
            const std::size_t missing = std::min(size - carry.size(), piece.size());
            carry.append(piece.substr(0, missing));
            piece.remove_prefix(missing);
            if (carry.size() < size) return;
            append(carry, type, values);
            carry.clear();
        }
        const std::size_t whole = piece.size() / size * size;
        append(piece.substr(0, whole), type, values);
        carry.assign(piece.substr(whole));
        for (std::size_t i = before; i < values.size(); ++i) note_value(values[i], notes);
        // Counted before the hook runs, because a drain may empty `values`; the comparison with
        // `count` below relies on this total.
        total += values.size() - before;
        hooks.after_piece(values, offset + bytes);
    };
    // These bytes were already taken from the stream, so they go first.
    take(start);
    std::vector<char> piece(piece_size);
    while (std::feof(stream) == 0 && std::ferror(stream) == 0) {
        if (!streaming && values.size() > max_values) return too_many_values();
        const std::size_t got = std::fread(piece.data(), 1, piece.size(), stream);
        take({piece.data(), got});
    }
    if (std::ferror(stream) != 0) return std::string("read error: ") + std::strerror(errno);
    // The loop tests the limit before each read, so the values of the last piece are tested here.
    if (!streaming && values.size() > max_values) return too_many_values();

    if (count && total < *count) {
        return "the .npy file is cut short: its array has " + std::to_string(*count) +
               " elements, the file holds " + std::to_string(total);
    }
    // A partial element counts as excess too. With offset 128 and 3 elements of 8 bytes, the first
    // byte too many is 128 + 24 = 152.
    if (count && (total > *count || !carry.empty())) {
        return "the .npy file holds more than its array's " + std::to_string(*count) +
               " elements, from byte " + std::to_string(offset + *count * size);
    }
    // Only input without a count gets here. From offset 0, 20 bytes of f64 give 2 values and a
    // carry of 4, so the message names byte 20 - 4 = 16.
    if (!carry.empty()) {
        return std::to_string(bytes) + " bytes is not a whole number of " + std::to_string(size) +
               "-byte " + std::string(type_name(type)) +
               " values: " + std::to_string(carry.size()) + " bytes are left over from byte " +
               std::to_string(offset + bytes - carry.size());
    }
    return std::nullopt;
}

}  // namespace probe
