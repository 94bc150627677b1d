// How sumprobe writes numbers and tables for people.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/steps.h"
#include "core/wide_integer.h"

namespace probe {

// The shortest decimal that reads back as x: "137", "1e+20", "-0", "inf",
// "nan".
std::string shortest_decimal(double x);

// C99 hexadecimal with every bit of the value: "0x1.12p+7", "-0x0p+0",
// "0x0.0000000000001p-1022"; "inf" and "nan" as above. For a binary64, a
// binary32, a sum as its unit holds it (the x87's 64-bit significand whole:
// "0x1.5af1d78b58c40004p+66"), and an exact wide integer ("0x1.1p+4").
std::string hexadecimal(double x);
std::string hexadecimal(float x);
std::string hexadecimal(const unit_stepper& unit, const held_sum& sum);
std::string hexadecimal(const wide_integer& exact);

// x * 2^scale with 3 significant digits, also where that product is beyond
// the binary64 range: "4.8e+15", "0", "-2.5", "1.2e+631".
std::string scaled_to_text(double x, int scale);

// A trace step's labels, by name: "absorbed", "partly lost", ...
std::vector<std::string> label_list(unsigned labels);
std::string label_text(unsigned labels);

// The same texts written onto the end of `out`, where a long answer writes
// millions of them: the functions above return what these write.
void append_shortest(std::string& out, double x);
void append_hexadecimal(std::string& out, double x);
void append_hexadecimal(std::string& out, const unit_stepper& unit, const held_sum& sum);
void append_hexadecimal(std::string& out, const wide_integer& exact);
void append_scaled(std::string& out, double x, int scale);
void append_labels(std::string& out, unsigned labels);
void append_count(std::string& out, std::size_t n);

// `text` in the terminal's colour for what is exactly right (bold green),
// or as it is where `colour` is off.
std::string exactly_right(std::string_view text, bool colour);

// The columns `text` takes on a terminal: its colour codes take none.
std::size_t visible_width(std::string_view text);

// The width of a terminal that answers for people are made to fit.
constexpr std::size_t text_columns = 80;

// A line of words broken before text_columns, each further line indented
// by `indent` blanks; with its line end.
std::string wrapped(const std::string& text, std::size_t indent);

// One row's cells in one buffer, kept from row to row, so that a table of
// millions of rows is written without an allocation a cell: append a cell's
// text to text(), then end_cell().
class table_row {
public:
    table_row() = default;
    explicit table_row(const std::vector<std::string>& cells);
    void clear() {
        text_.clear();
        ends_.clear();
    }
    std::string& text() { return text_; }
    void end_cell() { ends_.push_back(text_.size()); }
    void add(std::string_view cell) {
        text_ += cell;
        end_cell();
    }
    // Cell c again, as the next cell: copied, not formatted twice.
    void repeat(std::size_t c) {
        const std::size_t start = c == 0 ? 0 : ends_[c - 1];
        const std::size_t length = ends_[c] - start;
        text_.reserve(text_.size() + length);  // so that the copy's source stays where it is
        text_.append(text_, start, length);
        end_cell();
    }
    std::size_t size() const { return ends_.size(); }
    std::string_view cell(std::size_t c) const {
        const std::size_t start = c == 0 ? 0 : ends_[c - 1];
        return std::string_view(text_).substr(start, ends_[c] - start);
    }

private:
    std::string text_;
    std::vector<std::size_t> ends_;
};

// Rows of cells in columns as wide as their widest cell, two blanks apart.
// The widths can be measured first and the rows written one at a time, so
// that a table of any length is written in constant memory.
class table_layout {
public:
    void measure(const table_row& row);
    void measure(const std::vector<std::string>& row) { measure(table_row(row)); }
    // The row's line, with its line end, onto the end of `out`.
    void append_line(const table_row& row, std::string& out) const;
    std::string line(const std::vector<std::string>& row) const {
        std::string out;
        append_line(table_row(row), out);
        return out;
    }

private:
    std::vector<std::size_t> widths_;
};

std::string table(const std::vector<std::vector<std::string>>& rows);

// One CSV record (RFC 4180): a field with a comma, a quote or a line end is
// quoted, its quotes doubled; the record ends with CRLF, as the RFC has it.
std::string csv_line(const std::vector<std::string>& fields);

}  // namespace probe
