// What sumprobe says on a terminal while it reads a large file.
#pragma once

#include <cstddef>
#include <string>

namespace probe {

// "120 of 480 MB read, 240 MB/s, 2 s left": the bytes read of the total,
// the rate so far and the time left at that rate (once there is a rate).
std::string progress_text(std::size_t bytes, std::size_t total, double seconds);

}  // namespace probe
