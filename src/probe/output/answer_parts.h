// What the answers share: how a value, a unit, positions, a step's exact
// error and its addend are written.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/trace.h"
#include "core/units.h"
#include "core/wide_integer.h"
#include "output/json.h"
#include "output/text.h"

namespace probe::answer_parts {

std::string unit_name(unit_kind unit);
std::string positions_text(const std::vector<std::size_t>& positions);
std::string value_text(double x);
// A step's error as the trace writes it: exact hexadecimal, or '-' where it
// has none.
std::string error_text(bool has_error, const wide_integer& error);
// In JSON, "nan": the one form of every measure that has no finite value.
std::string error_json(bool has_error, const wide_integer& error);

// A step's error for people: 3 significant digits, as the report's errors,
// "-137", "2.78e-17"; '-' where it has none.
std::string error_digits(bool has_error, const wide_integer& error);
// The same for a sentence, then the exact value: "-137, exactly -0x1.12p+7".
std::string error_words(bool has_error, const wide_integer& error);

// The nearest binary64 to an exact error, in decimal, for a column that
// spreadsheets and pandas read as numbers; "nan" where there is none.
std::string error_number(bool has_error, const wide_integer& error);

// An error in JSON: "NAME" the nearest binary64 as a number, as the report's
// errors are, and "NAME_hex" the exact value.
void put_error(json& doc, const std::string& name, bool has_error, const wide_integer& error);
// The addend of a step and, in brackets, its input position.
std::string added(const trace_step& s);

// error_digits, error_text and added written onto the end of `out`.
void append_error_digits(std::string& out, bool has_error, const wide_integer& error);
void append_error_text(std::string& out, bool has_error, const wide_integer& error);
void append_added(std::string& out, const trace_step& s);

// A trace step's cells in a table, under trace_header: the decimals first,
// the exact hexadecimals last, made into `row`; and the step in JSON.
extern const std::vector<std::string> trace_header;
void step_row(table_row& row, const tracer& t, std::size_t number, const trace_step& s);
json step_json(const tracer& t, std::size_t number, const trace_step& s);

// The cells that close a step's row and an operation's: the error and the
// accumulated error in digits, the labels, the sum exactly as
// `append_exact_sum` writes it, and the two errors exactly.
template <class AppendExactSum>
void append_error_cells(table_row& row, bool has_error, const wide_integer& error,
                        bool has_accumulated, const wide_integer& accumulated, unsigned labels,
                        AppendExactSum append_exact_sum) {
    std::string& text = row.text();
    append_error_digits(text, has_error, error);
    row.end_cell();
    append_error_digits(text, has_accumulated, accumulated);
    row.end_cell();
    append_labels(text, labels);
    row.end_cell();
    append_exact_sum(text);
    row.end_cell();
    append_error_text(text, has_error, error);
    row.end_cell();
    append_error_text(text, has_accumulated, accumulated);
    row.end_cell();
}

}  // namespace probe::answer_parts
