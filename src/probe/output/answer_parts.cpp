/*
 * Renders units, values, positions, errors and trace steps as strings for text output and as JSON.
 * The error helpers take a flag beside the number and do not look at the number when the flag is
 * false, giving a placeholder instead. step_cells and step_json build on them to show one trace
 * step as a table row or a JSON object, with both rounded and exact forms.
 */
#include "output/answer_parts.h"

#include <cmath>

#include "output/text.h"

namespace probe::answer_parts {

std::string unit_name(unit_kind unit) { return std::string(facts_of(unit).name); }

std::string positions_text(const std::vector<std::size_t>& positions) {
    std::string text;
    // The space goes before each position but the first, so 3, 0, 7 gives "3 0 7" and an empty
    // list gives an empty string.
    for (const std::size_t p : positions) {
        if (!text.empty()) text += ' ';
        text += std::to_string(p);
    }
    return text;
}

std::string value_text(double x) { return shortest_decimal(x) + " = " + hexadecimal(x); }

std::string error_text(bool has_error, const wide_integer& error) {
    return has_error ? hexadecimal(error) : std::string(1, '-');
}

std::string error_digits(bool has_error, const wide_integer& error) {
    if (!has_error) return "-";
    double d = 0;
    int scale = 0;
    // The error is approximated as d * 2^scale. Both parts go on to the formatter unmerged, so the
    // scale need not fit the range of a double.
    error.approximate(d, scale);
    return scaled_to_text(d, scale);
}

std::string error_words(bool has_error, const wide_integer& error) {
    if (!has_error) return "-";
    std::string text = error_digits(true, error);
    text += ", exactly ";
    text += hexadecimal(error);
    return text;
}

std::string error_json(bool has_error, const wide_integer& error) {
    // A missing error is "nan" here, where error_text writes "-".
    return has_error ? hexadecimal(error) : std::string("nan");
}

std::string error_number(bool has_error, const wide_integer& error) {
    if (!has_error) return "nan";
    double d = 0;
    int scale = 0;
    error.approximate(d, scale);
    // Here ldexp folds the scale into a single double, so the result is bound to that type's
    // range.
    return shortest_decimal(std::ldexp(d, scale));
}

void put_error(json& doc, const std::string& name, bool has_error, const wide_integer& error) {
    // A missing error leaves NaN with scale 0, so both keys are written either way.
    double d = std::nan("");
    int scale = 0;
    if (has_error) error.approximate(d, scale);
    doc[name] = measure_json(d, scale);
    doc[name + "_hex"] = error_json(has_error, error);
}

std::string added(const trace_step& s) {
    std::string text = shortest_decimal(s.addend);
    text += " (";
    text += std::to_string(s.position);
    text += ')';
    return text;
}

// The running sum in decimal is the nearest binary64 to the sum as the unit
// holds it; the errors have 3 digits; the exact values close the line.
const std::vector<std::string> trace_header = {
    "step",        "position", "addend",    "running sum", "error",
    "accumulated", "labels",   "exact sum", "exact error", "exact accumulated"};

std::vector<std::string> step_cells(const tracer& t, std::size_t number, const trace_step& s) {
    // The cells must keep the order and number of the columns in trace_header, since nothing else
    // ties them together.
    return {std::to_string(number),
            std::to_string(s.position),
            shortest_decimal(s.addend),
            shortest_decimal(s.sum_value),
            error_digits(s.has_error, s.error),
            error_digits(s.has_accumulated, s.accumulated),
            label_text(s.labels),
            hexadecimal(t.unit(), s.sum),
            error_text(s.has_error, s.error),
            error_text(s.has_accumulated, s.accumulated)};
}

json step_json(const tracer& t, std::size_t number, const trace_step& s) {
    json doc = {{"step", number},
                {"position", s.position},
                {"addend", number_json(s.addend)},
                {"sum", hexadecimal(t.unit(), s.sum)},
                {"sum_decimal", shortest_decimal(s.sum_value)}};
    // Each call adds two keys, such as "error" and "error_hex".
    put_error(doc, "error", s.has_error, s.error);
    put_error(doc, "accumulated", s.has_accumulated, s.accumulated);
    doc["labels"] = json(label_list(s.labels));
    return doc;
}

}  // namespace probe::answer_parts
