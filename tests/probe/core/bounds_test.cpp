// The error bounds' parts.
#include "core/bounds.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <utility>

namespace {

using namespace probe;

TEST(Bounds, PairwiseDepth) {
    // Plain loop below 8, eight lanes up to 128, halves above.
    const std::pair<std::size_t, std::size_t> cases[] = {{1, 0},  {7, 6},    {8, 3},    {9, 4},
                                                         {16, 4}, {128, 18}, {129, 12}, {256, 19}};
    for (const auto& [count, depth] : cases) EXPECT_EQ(pairwise_depth(count), depth) << count;
}

}  // namespace
