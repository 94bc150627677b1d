// The line a terminal shows while a large file is read.
#include <gtest/gtest.h>

#include <cstdint>

#include "output/progress.h"

namespace {

// Checks the progress line row by row: 120 MB in 0.5 s is 240 MB/s, and the 360 MB left would take
// 1.5 s, shown as 2; with nothing read at 0 s, rate and time left are absent.
TEST(Progress, BytesRateAndTimeLeft) {
    const struct {
        std::uint64_t bytes, total;
        double seconds;
        const char* text;
    } cases[] = {
        {0, 480'000'000, 0.0, "0 of 480 MB read"},
        {120'000'000, 480'000'000, 0.5, "120 of 480 MB read, 240 MB/s, 2 s left"},
        {100'000'000, 480'000'000, 1.0, "100 of 480 MB read, 100 MB/s, 4 s left"},
        {480'000'000, 480'000'000, 2.0, "480 of 480 MB read, 240 MB/s, 0 s left"},
        {1'000'000, 400'000'000'000, 1.0, "1 of 400000 MB read, 1 MB/s, 399999 s left"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(probe::progress_text(c.bytes, c.total, c.seconds), c.text);
}

}  // namespace
