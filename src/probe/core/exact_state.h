// An exact accumulator as bytes, to be kept or sent to another process and
// merged there: the sums of chunks summed on many machines merge into the
// one correctly rounded sum of them all.
//
// The form, all integers little-endian (330 bytes):
//   "sumprobe exact\n"  15 bytes, then the form's version, 2 bytes (1);
//   flags, 1 byte: 1 magnitudes, 2 NaN seen, 4 +inf seen, 8 -inf seen;
//   count, minus zeros, the first NaN's bits: 8 bytes each;
//   the sum's 35 words of two's complement, least significant first;
//   an FNV-1a hash of every byte before it, 8 bytes.
// A state of another version, or one that is damaged, is refused, never
// read as a sum.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/exact_sum.h"

namespace probe {

constexpr unsigned exact_state_version = 1;

std::string save_exact_state(const exact_parts& parts);

// The parts the bytes hold, or why they hold none.
std::optional<exact_parts> load_exact_state(std::string_view bytes, std::string& why);

}  // namespace probe
