/*
 * Turns values, positions and exact errors into strings, table cells and JSON members for the
 * answers. The append functions write onto the caller's string, and the forms that return a string
 * call them on an empty one, so both spell an error alike. An error travels as a flag and a
 * wide_integer, and the integer is read only when the flag is set. At the end, step_row and
 * step_json render the same trace_step through these helpers.
 */
#include "output/answer_parts.h"

#include <cmath>

#include "output/text.h"

namespace probe::answer_parts {

std::string unit_name(unit_kind unit) { return std::string(facts_of(unit).name); }

// Positions 0, 3 and 12 give "0 3 12"; an empty list gives an empty string.
std::string positions_text(const std::vector<std::size_t>& positions) {
    std::string text;
    for (const std::size_t p : positions) {
        if (!text.empty()) text += ' ';
        text += std::to_string(p);
    }
    return text;
}

std::string value_text(double x) { return shortest_decimal(x) + " = " + hexadecimal(x); }

void append_error_text(std::string& out, bool has_error, const wide_integer& error) {
    if (has_error) {
        append_hexadecimal(out, error);
    } else {
        out += '-';
    }
}

std::string error_text(bool has_error, const wide_integer& error) {
    std::string out;
    append_error_text(out, has_error, error);
    return out;
}

void append_error_digits(std::string& out, bool has_error, const wide_integer& error) {
    if (!has_error) {
        out += '-';
        return;
    }
    // The error comes back as d * 2^scale. Both parts go on to append_scaled, since folding them
    // into one double first could overflow or underflow.
    double d = 0;
    int scale = 0;
    error.approximate(d, scale);
    append_scaled(out, d, scale);
}

std::string error_digits(bool has_error, const wide_integer& error) {
    std::string out;
    append_error_digits(out, has_error, error);
    return out;
}

std::string error_words(bool has_error, const wide_integer& error) {
    if (!has_error) return "-";
    std::string text = error_digits(true, error);
    text += ", exactly ";
    text += hexadecimal(error);
    return text;
}

std::string error_json(bool has_error, const wide_integer& error) {
    return has_error ? hexadecimal(error) : std::string("nan");
}

std::string error_number(bool has_error, const wide_integer& error) {
    if (!has_error) return "nan";
    double d = 0;
    int scale = 0;
    error.approximate(d, scale);
    // A column cell must be one plain number, so here the scale is folded into the double.
    return shortest_decimal(std::ldexp(d, scale));
}

void put_error(json& doc, const std::string& name, bool has_error, const wide_integer& error) {
    // Without an error, d stays NaN and both members are still written, so the set of keys does
    // not depend on has_error.
    double d = std::nan("");
    int scale = 0;
    if (has_error) error.approximate(d, scale);
    doc[name] = measure_json(d, scale);
    doc[name + "_hex"] = error_json(has_error, error);
}

void append_added(std::string& out, const trace_step& s) {
    append_shortest(out, s.addend);
    out += " (";
    append_count(out, s.position);
    out += ')';
}

std::string added(const trace_step& s) {
    std::string text;
    append_added(text, s);
    return text;
}

// The running sum in decimal is the nearest binary64 to the sum as the unit
// holds it; the errors have 3 digits; the exact values close the line.
const std::vector<std::string> trace_header = {
    "step",        "position", "addend",    "running sum", "error",
    "accumulated", "labels",   "exact sum", "exact error", "exact accumulated"};

// Cells must follow the order of trace_header: four are made here and append_error_cells adds the
// other six, ten in all. A column added or moved in one place must change in the other.
void step_row(table_row& row, const tracer& t, std::size_t number, const trace_step& s) {
    row.clear();
    std::string& text = row.text();
    append_count(text, number);
    row.end_cell();
    append_count(text, s.position);
    row.end_cell();
    append_shortest(text, s.addend);
    row.end_cell();
    append_shortest(text, s.sum_value);
    row.end_cell();
    append_error_cells(row, s.has_error, s.error, s.has_accumulated, s.accumulated, s.labels,
                       [&](std::string& out) { append_hexadecimal(out, t.unit(), s.sum); });
}

// The naming differs within one step: "sum" is the exact hexadecimal with "sum_decimal" beside it,
// while "error" and "accumulated" are the rounded numbers and their "_hex" members are exact.
json step_json(const tracer& t, std::size_t number, const trace_step& s) {
    json doc = {{"step", number},
                {"position", s.position},
                {"addend", number_json(s.addend)},
                {"sum", hexadecimal(t.unit(), s.sum)},
                {"sum_decimal", shortest_decimal(s.sum_value)}};
    put_error(doc, "error", s.has_error, s.error);
    put_error(doc, "accumulated", s.has_accumulated, s.accumulated);
    doc["labels"] = json(label_list(s.labels));
    return doc;
}

}  // namespace probe::answer_parts
