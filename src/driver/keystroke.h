// Where one keystroke ends in the bytes a terminal sends: a cursor or
// function key arrives as an escape sequence and a non-ASCII character as
// several UTF-8 bytes, and each is still one key.
#pragma once

#include <cstddef>
#include <span>

namespace keystroke {

// No key a terminal sends is longer; a runaway sequence ends here.
inline constexpr std::size_t max_bytes = 32;

enum class scan { complete, incomplete };

// Whether the bytes read so far (at least one) make up a whole keystroke.
// A lone ESC stays incomplete: only a pause after it tells the Escape key
// from the start of a sequence, and that is the reader's to judge.
scan scan_bytes(std::span<const unsigned char> bytes);

}  // namespace keystroke
