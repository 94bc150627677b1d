/*
 * Writes an accumulator's parts as a byte string of fixed size and reads them back. Saving appends
 * the fields in order and closes with a hash; loading checks the opening text, version, size and
 * hash before it decodes, then checks that the fields fit together. Both functions must go through
 * the fields in the same order, and each refusal sets why and returns nothing.
 */
#include "core/exact_state.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace probe {
namespace {

constexpr std::string_view magic = "sumprobe exact\n";
constexpr std::size_t word_bytes = 8;
// With 35 words this is 15 + 2 + 1 + 24 + 280 = 322, and the 8 hash bytes make 330.
constexpr std::size_t hash_offset =
    magic.size() + 2 + 1 + 3 * word_bytes + std::size_t{wide_integer::words} * word_bytes;
constexpr std::size_t state_size = hash_offset + 8;

// These bits are part of the saved form. Together they make 15, the mask the loader tests, so a
// new flag must widen that mask too.
constexpr unsigned flag_magnitudes = 1;
constexpr unsigned flag_nan = 2;
constexpr unsigned flag_plus_infinity = 4;
constexpr unsigned flag_minus_infinity = 8;

// Shifting out the low byte first gives the same bytes on any host: the value 1 in 2 bytes becomes
// 01 00.
void put(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Advances at past what it read and checks no bounds, so the caller must know the bytes are there.
// The cast to unsigned char keeps a byte of 0x80 or more from sign-extending over the higher bits.
std::uint64_t get(std::string_view in, std::size_t& at, int bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= std::uint64_t{static_cast<unsigned char>(in[at++])} << (8 * i);
    return value;
}

// FNV-1a, 64 bits: it sees any damage to a byte; it is no defence against
// a state forged on purpose, which no one gains by.
std::uint64_t hash_of(std::string_view bytes) {
    std::uint64_t h = 0xCBF29CE484222325;
    for (const char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001B3;
    }
    return h;
}

}  // namespace

std::string save_exact_state(const exact_parts& parts) {
    std::string out(magic);
    put(out, exact_state_version, 2);
    unsigned flags = 0;
    if (parts.magnitudes) flags |= flag_magnitudes;
    if (parts.nan) flags |= flag_nan;
    if (parts.plus_infinity) flags |= flag_plus_infinity;
    if (parts.minus_infinity) flags |= flag_minus_infinity;
    put(out, flags, 1);
    put(out, parts.count, 8);
    put(out, parts.minus_zeros, 8);
    put(out, parts.nan_bits, 8);
    for (const std::uint64_t w : parts.sum.all_words()) put(out, w, 8);
    // The hash is computed before put appends, so it covers exactly the first hash_offset bytes.
    put(out, hash_of(out), 8);
    return out;
}

std::optional<exact_parts> load_exact_state(std::string_view bytes, std::string& why) {
    if (!bytes.starts_with(magic)) {
        why = "is not a saved exact sum";
        return std::nullopt;
    }
    std::size_t at = magic.size();
    // Tested before size and hash, so that a state of another version is reported as such and not
    // as damaged. Input too short to hold a version falls through to the size test.
    if (bytes.size() >= at + 2) {
        const std::uint64_t version = get(bytes, at, 2);
        if (version != exact_state_version) {
            why = "is a saved exact sum of form " + std::to_string(version) +
                  ", and this sumprobe reads form " + std::to_string(exact_state_version);
            return std::nullopt;
        }
    }
    std::size_t hash_at = hash_offset;
    // The size comes first: only when it matches does the short circuit let get read the hash.
    if (bytes.size() != state_size ||
        get(bytes, hash_at, 8) != hash_of(bytes.substr(0, hash_offset))) {
        why = "is a damaged saved exact sum";
        return std::nullopt;
    }
    at = magic.size() + 2;
    const std::uint64_t flags = get(bytes, at, 1);
    exact_parts parts;
    parts.magnitudes = (flags & flag_magnitudes) != 0;
    parts.nan = (flags & flag_nan) != 0;
    parts.plus_infinity = (flags & flag_plus_infinity) != 0;
    parts.minus_infinity = (flags & flag_minus_infinity) != 0;
    parts.count = get(bytes, at, 8);
    parts.minus_zeros = get(bytes, at, 8);
    parts.nan_bits = get(bytes, at, 8);
    wide_integer::word_array words{};
    std::generate(words.begin(), words.end(), [&] { return get(bytes, at, 8); });
    parts.sum = wide_integer::of_words(words);
    // What no accumulator can hold, though the hash agrees.
    const bool nan_bits_right =
        parts.nan ? std::isnan(std::bit_cast<double>(parts.nan_bits)) : parts.nan_bits == 0;
    // An empty state may carry no flag but magnitudes, and its sum must be zero: a count of 0
    // passes with flags 1 but is refused with flags 2.
    if ((flags & ~std::uint64_t{15}) != 0 || parts.minus_zeros > parts.count || !nan_bits_right ||
        (parts.count == 0 && (!parts.sum.is_zero() || (flags & ~flag_magnitudes) != 0))) {
        why = "is a damaged saved exact sum";
        return std::nullopt;
    }
    return parts;
}

}  // namespace probe
