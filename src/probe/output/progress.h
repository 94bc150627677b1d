// What sumprobe says on a terminal while it reads a large file.
#pragma once

#include <cstdint>
#include <string>

namespace probe {

// "120 of 480 MB read, 240 MB/s, 2 s left": the bytes read of the total,
// the rate so far and the time left at that rate (once there is a rate).
// In 64 bits: a file may be larger than 32-bit targets count.
std::string progress_text(std::uint64_t bytes, std::uint64_t total, double seconds);

}  // namespace probe
