/*
 * Formats one progress line from byte counts and elapsed seconds, adding the rate and time left
 * only once both are above zero.
 */
#include "output/progress.h"

#include <cmath>
#include <cstdio>

namespace probe {

std::string progress_text(std::uint64_t bytes, std::uint64_t total, double seconds) {
    constexpr double megabyte = 1e6;
    char line[96];
    const double read = static_cast<double>(bytes) / megabyte;
    const double whole = static_cast<double>(total) / megabyte;
    int length = std::snprintf(line, sizeof line, "%.0f of %.0f MB read", read, whole);
    if (seconds > 0 && bytes > 0) {
        const double rate = read / seconds;
        // 120 of 480 MB at 240 MB/s leaves 360 / 240 = 1.5, shown as 2 s; at or past the total it
        // is 0.
        const double left = bytes < total ? (whole - read) / rate : 0.0;
        std::snprintf(line + length, sizeof line - static_cast<std::size_t>(length),
                      ", %.0f MB/s, %.0f s left", rate, std::ceil(left));
    }
    return line;
}

}  // namespace probe
