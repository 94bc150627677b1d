/*
 * Stores formatted table rows in a temporary file and gives them back in the same order, through
 * one buffer that serves first for writing and then for reading. Calls go in that order: keep()
 * for each row, one rewind(), then take() until it returns false; write_back() does the last two.
 * An open file is the sign that rows can be had. A failed write closes it and loses all the rows,
 * while reaching the limit only ends the keeping.
 */
#include "output/row_spill.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace probe {
namespace {

// Bytes gathered before one write or read of the file.
constexpr std::size_t block_bytes = std::size_t{1} << 20;

// A row as it lies in the file: its count of cells, each cell's end in its
// text, and the text.
void append_word(std::string& out, std::uint32_t word) {
    char bytes[sizeof word];
    std::memcpy(bytes, &word, sizeof word);
    out.append(bytes, sizeof word);
}

std::uint32_t word_at(const std::string& in, std::size_t at) {
    std::uint32_t word = 0;
    // Texts of any length lie between the words, so a word may be unaligned; memcpy reads it all
    // the same.
    std::memcpy(&word, in.data() + at, sizeof word);
    return word;
}

}  // namespace

row_spill::row_spill(std::size_t limit)
    : file_(limit == 0 ? nullptr : std::tmpfile()), limit_(limit) {}

row_spill::~row_spill() { drop(); }

void row_spill::drop() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    block_.clear();
    block_.shrink_to_fit();
}

void row_spill::keep(const table_row& row) {
    if (file_ == nullptr || full_) return;
    const std::size_t cells = row.size();
    std::size_t text = 0;
    for (std::size_t c = 0; c < cells; ++c) text += row.cell(c).size();
    // Cells' ends are kept in 32 bits: a longer row is not kept.
    const std::size_t bytes = sizeof(std::uint32_t) * (1 + cells) + text;
    if (text > UINT32_MAX || written_ + block_.size() + bytes > limit_) {
        // Stays set, so that a later, shorter row cannot slip in after a gap: the caller counts on
        // getting back the first rows without a break.
        full_ = true;
        return;
    }
    // Seven cells of 60 characters in all take 4 * (1 + 7) + 60 = 92 bytes.
    append_word(block_, static_cast<std::uint32_t>(cells));
    std::size_t end = 0;
    for (std::size_t c = 0; c < cells; ++c) {
        end += row.cell(c).size();
        append_word(block_, static_cast<std::uint32_t>(end));
    }
    for (std::size_t c = 0; c < cells; ++c) block_ += row.cell(c);
    if (block_.size() >= block_bytes && !flush()) drop();
}

bool row_spill::flush() {
    if (std::fwrite(block_.data(), 1, block_.size(), file_) != block_.size()) return false;
    written_ += block_.size();
    block_.clear();
    return true;
}

bool row_spill::rewind() {
    if (file_ == nullptr) return false;
    // The last rows are still in block_, and a stream must be flushed or repositioned between
    // writing and reading.
    if (!flush() || std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0) {
        drop();
        return false;
    }
    at_ = 0;
    return true;
}

// At least `bytes` bytes from at_ in block_, reading on where they are not.
bool row_spill::fill(std::size_t bytes) {
    if (block_.size() - at_ >= bytes) return true;
    // Drops the rows already taken and moves the start of an unfinished one to the front. This
    // changes at_, so no position in block_ outlives a call.
    block_.erase(0, at_);
    at_ = 0;
    const std::size_t had = block_.size();
    block_.resize(had + std::max(bytes - had, block_bytes));
    const std::size_t got = std::fread(block_.data() + had, 1, block_.size() - had, file_);
    block_.resize(had + got);
    return block_.size() >= bytes;
}

bool row_spill::take(table_row& row) {
    if (file_ == nullptr || !fill(sizeof(std::uint32_t))) return false;
    const std::size_t cells = word_at(block_, at_);
    if (!fill(sizeof(std::uint32_t) * (1 + cells))) return false;
    // The last cell's end is also the length of the whole text.
    const std::size_t text = cells == 0 ? 0 : word_at(block_, at_ + sizeof(std::uint32_t) * cells);
    const std::size_t head = sizeof(std::uint32_t) * (1 + cells);
    if (!fill(head + text)) return false;
    row.clear();
    const char* start = block_.data() + at_ + head;
    std::size_t from = 0;
    for (std::size_t c = 0; c < cells; ++c) {
        const std::size_t end = word_at(block_, at_ + sizeof(std::uint32_t) * (1 + c));
        row.text().append(start + from, end - from);
        row.end_cell();
        from = end;
    }
    at_ += head + text;
    return true;
}

std::size_t row_spill::write_back(const table_layout& layout, block_writer& lines) {
    std::size_t written = 0;
    if (!rewind()) return written;
    table_row row;
    for (; take(row); ++written) {
        layout.append_line(row, lines.text());
        lines.line_done();
    }
    return written;
}

}  // namespace probe
