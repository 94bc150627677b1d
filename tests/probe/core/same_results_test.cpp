// The smallest nonzero magnitude, which decides where one unit's rows are
// another's: the least of every value, wherever it lies among the lanes.
#include "core/same_results.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using probe::smallest_magnitude;

TEST(SameResults, SmallestMagnitudeIsTheLeastNonzeroNonNaN) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double nan = std::nan("");
    struct values_case {
        const char* name;
        std::vector<double> values;
        // A magnitude, so the sign is dropped: -0x1p-1074 gives 0x1p-1074, the least subnormal.
        // Infinity stands for no nonzero value at all.
        double smallest;
    };
    // Counting from 0 in groups of four, 0.25 ends the first group, -0.5 lies at 5 in an
    // incomplete second one, and 0.75 at 4 has the NaN at 0 in the same place a group earlier.
    const values_case cases[] = {
        {"none", {}, inf},
        {"zeros and NaNs only", {0.0, -0.0, nan, -nan, 0.0}, inf},
        {"an infinity is no smaller than none", {inf, -inf, 0.0}, inf},
        {"a negative", {3.0, -0x1p-1074, 2.0, 5.0, 7.0}, 0x1p-1074},
        {"in the last lane", {8.0, 8.0, 8.0, 0.25, 8.0, 8.0, 8.0, 8.0}, 0.25},
        {"in the values past the last four", {8.0, 8.0, 8.0, 8.0, 8.0, -0.5}, 0.5},
        {"a NaN before it in its lane", {nan, 4.0, 4.0, 4.0, 0.75, 4.0, 4.0, 4.0, 4.0}, 0.75},
        {"a zero before it in its lane", {4.0, 0.0, 4.0, 4.0, 4.0, 1e-300, 4.0}, 1e-300},
    };
    for (const values_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Exact equality suffices: infinity equals itself, and a NaN let through equals nothing,
        // so it fails.
        EXPECT_EQ(smallest_magnitude(c.values), c.smallest);
    }
}

}  // namespace
