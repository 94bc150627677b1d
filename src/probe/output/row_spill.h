// The rows of a long table kept between the pass that measures its columns
// and the pass that writes them, in a temporary file, so that each row is
// formatted once: a trace of a million steps spent half its time making
// its rows a second time. The first rows that fit the limit are kept; where
// no temporary file can be had or a write to it fails, none are. The
// writer makes again the rows it does not take back: the table is the same
// either way.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "output/sink.h"
#include "output/text.h"

namespace probe {

class row_spill {
public:
    // About 2.7 million steps of a trace.
    static constexpr std::size_t default_limit = std::size_t{512} << 20;

    explicit row_spill(std::size_t limit = default_limit);
    ~row_spill();
    row_spill(const row_spill&) = delete;
    row_spill& operator=(const row_spill&) = delete;

    // While measuring: the row, kept while the rows fit the limit.
    void keep(const table_row& row);
    // Once measuring is done: whether rows can be taken back, in the order
    // kept; false, and the file gone, where none can.
    bool rewind();
    // The next row kept; false after the last, or where the file cannot be
    // read.
    bool take(table_row& row);
    // Every row that can be taken back, laid out and written; how many.
    std::size_t write_back(const table_layout& layout, block_writer& lines);

private:
    bool flush();
    bool fill(std::size_t bytes);
    void drop();

    std::FILE* file_ = nullptr;
    std::size_t limit_;
    std::size_t written_ = 0;
    bool full_ = false;   // the limit reached: no more rows kept
    std::string block_;   // rows on their way to the file, or back from it
    std::size_t at_ = 0;  // the next row's place in block_, taking
};

}  // namespace probe
