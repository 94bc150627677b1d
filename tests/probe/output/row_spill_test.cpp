// Rows kept in a temporary file come back as they went, in order, across
// the blocks in which the file is read; past the limit no more are kept.
#include "output/row_spill.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace probe;

table_row row_of(std::size_t k) {
    // Empty rows and cells, and rows long enough that some straddle the
    // blocks of the file.
    std::vector<std::string> cells;
    for (std::size_t c = 0; c < k % 5; ++c)
        cells.push_back(std::string(k % 7 * c * 113, "abcde"[c]));
    return table_row(cells);
}

bool same(const table_row& a, const table_row& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t c = 0; c < a.size(); ++c) {
        if (a.cell(c) != b.cell(c)) return false;
    }
    return true;
}

TEST(RowSpill, RowsComeBackInOrder) {
    row_spill spill;
    constexpr std::size_t rows = 4000;
    for (std::size_t k = 0; k < rows; ++k) spill.keep(row_of(k));
    ASSERT_TRUE(spill.rewind());
    table_row row;
    for (std::size_t k = 0; k < rows; ++k) {
        ASSERT_TRUE(spill.take(row)) << k;
        ASSERT_TRUE(same(row, row_of(k))) << k;
    }
    EXPECT_FALSE(spill.take(row));
}

// The rows that fit the limit come back, the first ones; with none, no file.
TEST(RowSpill, OnlyTheFirstRowsWithinTheLimitComeBack) {
    row_spill none(0);
    none.keep(row_of(1));
    EXPECT_FALSE(none.rewind());
    row_spill spill(100000);
    for (std::size_t k = 0; k < 4000; ++k) spill.keep(row_of(k));
    ASSERT_TRUE(spill.rewind());
    table_row row;
    std::size_t k = 0;
    for (; spill.take(row); ++k) ASSERT_TRUE(same(row, row_of(k))) << k;
    // As many as fit: the next would not have.
    std::size_t bytes = 0;
    for (std::size_t r = 0; r <= k; ++r) {
        bytes += 4 * (1 + row_of(r).size());
        for (std::size_t c = 0; c < row_of(r).size(); ++c) bytes += row_of(r).cell(c).size();
    }
    EXPECT_GT(k, 10U);
    EXPECT_GT(bytes, std::size_t{100000});
}

}  // namespace
