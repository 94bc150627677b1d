// The new x87 control word for a 53-bit significand, as pure logic.
#pragma once

#include <cstdint>
#include <optional>

namespace x87 {

inline constexpr std::uint16_t precision_field = 0x0300;
inline constexpr std::uint16_t precision_24_bits = 0x0000;
inline constexpr std::uint16_t precision_53_bits = 0x0200;
inline constexpr std::uint16_t precision_64_bits = 0x0300;
// Exception masks (bits 0-5), rounding control (10-11), infinity control (12).
inline constexpr std::uint16_t kept_fields = 0x1C3F;
// Bits 6, 7 and 13-15 carry no meaning; a CPU may read bit 6 back as 1.
inline constexpr std::uint16_t reserved_bits = 0xE0C0;

// The word to load so that additions round to 53 bits, or nothing when the
// precision field already asks for that. Every other field is kept, and the
// reserved bits of a loaded word are 0.
constexpr std::optional<std::uint16_t> control_word_for_53_bits(std::uint16_t current) {
    if ((current & precision_field) == precision_53_bits) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>((current & kept_fields) | precision_53_bits);
}

// The word that asks for `precision` (one of the precision_* values) and
// keeps every other field of `current`.
constexpr std::uint16_t control_word_with_precision(std::uint16_t current,
                                                    std::uint16_t precision) {
    return static_cast<std::uint16_t>((current & kept_fields) | (precision & precision_field));
}

}  // namespace x87
