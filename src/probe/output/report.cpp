/*
 * Turns an analysis and the notes on its input into one string, as text, JSON or CSV. The text
 * form does the most: it leaves out rows known to repeat another, groups the results in a second
 * table, and explains under the tables just the marks it used. JSON and CSV give every row. All
 * three take the decimal sum from the notes and set the rows' results against it, while the errors
 * and bounds come ready in the rows. No state is kept between calls.
 */
#include "output/report.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "core/configuration.h"
#include "core/measures.h"
#include "core/same_results.h"
#include "output/json.h"
#include "output/text.h"

namespace probe {
namespace {

// Gathers a phrase for each count that is not zero and joins them with "; ". Three values rounded,
// one of them to zero, and one field skipped give "3 values not exactly representable, rounded on
// input (1 of them to zero); 1 empty field skipped". Underflowed values are mentioned only inside
// the phrase for rounded ones.
std::string notes_text(const input_notes& n) {
    std::vector<std::string> parts;
    if (n.rounded > 0) {
        std::string part = std::to_string(n.rounded) + (n.rounded == 1 ? " value" : " values") +
                           " not exactly representable, rounded on input";
        if (n.underflowed > 0) part += " (" + std::to_string(n.underflowed) + " of them to zero)";
        parts.push_back(part);
    }
    if (n.subnormal > 0) parts.push_back(std::to_string(n.subnormal) + " subnormal");
    if (n.infinite > 0) parts.push_back(std::to_string(n.infinite) + " infinite");
    if (n.nan > 0) {
        // Of 3 NaNs, 3 read as 0 give "3 NaN read as 0", 1 gives "3 NaN (1 read as 0)", and none
        // gives "3 NaN".
        parts.push_back(std::to_string(n.nan) + " NaN" +
                        (n.nan_as_zero == n.nan ? " read as 0"
                         : n.nan_as_zero > 0 ? " (" + std::to_string(n.nan_as_zero) + " read as 0)"
                                             : ""));
    }
    if (n.skipped > 0) {
        parts.push_back(std::to_string(n.skipped) +
                        (n.skipped == 1 ? " empty field skipped" : " empty fields skipped"));
    }
    if (parts.empty()) return "every value exact as given";
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : "; ") + part;
    return text;
}

// Three significant digits, so 12345.6 is "1.23e+04". An infinity or a NaN goes through
// shortest_decimal, to be spelled as it is in the other lines; printf's spelling of a NaN varies
// between C libraries.
std::string condition_text(const analysis& a) {
    const double condition = condition_number(a.magnitudes, a.exact);
    if (!std::isfinite(condition)) return shortest_decimal(condition);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.3g", condition);
    return buffer;
}

// Tells 0.0 from -0.0 and lets a NaN match one of the same bits, neither of which == does.
bool same_bits(double x, double y) {
    return std::bit_cast<std::uint64_t>(x) == std::bit_cast<std::uint64_t>(y);
}

// Rows of one unit left out of the table, each giving the result of its
// row on another.
struct folded_rows {
    unit_kind unit;
    unit_kind as;
    std::size_t count;
};

// Counts by the pair of units, in the order the pairs are first met, which is also the order of
// the "not shown" lines.
void count_folded(std::vector<folded_rows>& folded, unit_kind unit, unit_kind as) {
    const auto same = std::find_if(folded.begin(), folded.end(), [&](const folded_rows& f) {
        return f.unit == unit && f.as == as;
    });
    if (same != folded.end()) {
        ++same->count;
    } else {
        folded.push_back({unit, as, 1});
    }
}

std::string scaled_text(const scaled& x) { return scaled_to_text(x.d, x.scale); }

// The decimal sum rounded to binary64 where the input was decimal text.
std::optional<double> decimal_rounded(const std::optional<exact_decimal>& sum) {
    if (sum) return sum->rounded;
    return std::nullopt;
}

// How far the values as read moved the sum: the exact sum of the binary64
// values against the decimal sum rounded once.
std::string input_rounding_text(const analysis& a, double decimal) {
    const input_rounding moved = input_rounding_of(a.exact, decimal);
    // Relative to a sum of 0 or to one that is not finite, the shift has no useful measure, so the
    // absolute one is given alone.
    if (decimal == 0 || !std::isfinite(decimal)) return scaled_text(moved.absolute) + " (absolute)";
    return scaled_text(moved.ulp) + " ulp, " + scaled_text(moved.relative) + " relative";
}

}  // namespace

// The labels of the report's lines take this many columns.
constexpr std::size_t label_width = 13;

// A number too long for a line, in pieces of `width` characters, one space
// apart, for wrapped() to set one under another.
std::string broken(const std::string& number, std::size_t width) {
    // "1234567" in pieces of 3 is "123 456 7". The caller passes the columns left beside the
    // label, so that a full piece just fills a line after wrapped() has indented it.
    std::string out;
    for (std::size_t i = 0; i < number.size(); i += width) {
        if (i > 0) out += ' ';
        out += number.substr(i, width);
    }
    return out;
}

// Builds the header lines, the table of rows, the table of distinct results, the spread and the
// footnotes, in that order. The flags set while the rows are written decide which footnotes
// follow.
std::string text_report(const analysis& a, const input_notes& notes, bool colour) {
    std::string out;
    out += "values       " + std::to_string(a.count) + "\n";
    out += "exact sum    " +
           exactly_right(shortest_decimal(a.exact) + " = " + hexadecimal(a.exact), colour) + "\n";
    out +=
        "sum of |x|   " + shortest_decimal(a.magnitudes) + " = " + hexadecimal(a.magnitudes) + "\n";
    // Where every value was read exactly, the decimal sum is the exact sum:
    // it is shown where the rounding on input made a difference.
    const std::optional<exact_decimal> sum = notes.decimal.result();
    const bool show_decimal = sum.has_value() && notes.rounded != 0;
    // The 0 is only a filler while show_decimal is false; every use of decimal has to be guarded
    // by that flag.
    const double decimal = show_decimal ? sum->rounded : 0;
    if (show_decimal) {
        out += wrapped("decimal sum  " + broken(sum->text, text_columns - label_width) +
                           ", the numbers as written",
                       label_width);
        out += "input rounding " + input_rounding_text(a, decimal) + "\n";
    } else if (notes.rounded != 0 && notes.decimal.any() && !sum) {
        // Said only where some value was rounded, since otherwise the exact sum already is the
        // decimal one.
        out += "decimal sum  not computed: " + notes.decimal.missing_reason() + "\n";
    }
    out += "condition    " + condition_text(a) + "\n";
    out += wrapped("input        " + notes_text(notes), label_width) + "\n";

    const bool ulps = errors_in_ulps(a.exact);
    // Where the exact sum is NaN no error has a value.
    const auto measured = [&](const scaled& s) {
        return std::isnan(a.exact) ? std::string("-") : scaled_text(s);
    };

    // A row that a theorem says equals another row of the report is not
    // repeated: a line under the table says so.
    std::vector<folded_rows> folded;
    // The theorem alone does not fold a row: the row it names must be in this analysis and hold
    // the same bits. Otherwise a result would vanish with nothing to stand for it, or a difference
    // would be hidden.
    const auto folds = [&](const row& r) -> std::optional<configuration> {
        const std::optional<configuration> same =
            same_result_as(r.config, a.magnitudes, a.smallest);
        if (!same) return std::nullopt;
        const bool there = std::any_of(a.rows.begin(), a.rows.end(), [&](const row& other) {
            return other.config == *same && same_bits(other.result, r.result);
        });
        return there ? same : std::nullopt;
    };

    // Each row's own measures; the hex and relative error belong to the
    // result, so they are given once for each distinct result below.
    std::vector<std::vector<std::string>> cells = {
        {"configuration", "result", ulps ? "error ulp" : "error", ulps ? "bound ulp" : "bound"}};
    bool any_past = false;
    bool any_binary32 = false;
    for (const row& r : a.rows) {
        // Folded rows are left before the flags below are set, so they bring in neither the "!"
        // line nor the binary32 one.
        if (const std::optional<configuration> same = folds(r)) {
            count_folded(folded, r.config.unit, same->unit);
            continue;
        }
        // 53 is the precision of binary64 in bits. A unit whose result has fewer counts its ulps
        // on a coarser scale, which the last footnote points out.
        any_binary32 = any_binary32 || facts_of(r.config.unit).result_precision() < 53;
        const measures& m = r.measured;
        const scaled& error = a.exact != 0 ? m.error_ulp : m.error;
        const scaled& in_bound = ulps ? m.bound_ulp : m.bound;
        // A NaN bound means that there is none to show.
        std::string bound = std::isnan(in_bound.d) ? "-" : scaled_text(in_bound);
        if (r.past_bound) {
            bound += " !";
            any_past = true;
        }
        const bool exact = same_bits(r.result, a.exact);
        // The colour codes add characters but no columns; table() measures by visible_width(), so
        // the cells still line up.
        cells.push_back({name_of(r.config),
                         exactly_right(shortest_decimal(r.result), exact && colour),
                         measured(error), bound});
    }
    out += table(cells);

    bool any_decimal = false;
    std::vector<std::vector<std::string>> results = {{"result", "hex", "relative", "rows"}};
    // Runs over all the rows, folded ones included, so the counts here can add up to more than the
    // lines of the first table.
    for (const result_count& c : distinct_results(a.rows)) {
        std::string count = std::to_string(c.rows);
        // Without the flag, a result of 0 would match the filler in decimal and be marked "=".
        if (show_decimal && c.result == decimal) {
            count += " =";
            any_decimal = true;
        }
        const bool exact = same_bits(c.result, a.exact) && colour;
        results.push_back({exactly_right(shortest_decimal(c.result), exact),
                           exactly_right(hexadecimal(c.result), exact),
                           measured(c.first->measured.relative), count});
    }
    out += "\n" + table(results);

    const spread s = spread_of(a.rows);
    std::string spread_line = "spread       ";
    // A NaN as the smallest result means that no row gave a number.
    if (std::isnan(s.smallest)) {
        spread_line += "every result is nan";
    } else if (same_bits(s.smallest, s.largest)) {
        spread_line += shortest_decimal(s.smallest);
    } else {
        spread_line += shortest_decimal(s.smallest) + " to " + shortest_decimal(s.largest);
    }
    const std::string counts =
        std::to_string(s.distinct) + (s.distinct == 1 ? " distinct result" : " distinct results") +
        " in " + std::to_string(a.rows.size()) + (a.rows.size() == 1 ? " row" : " rows");
    // The counts go under the range where both do not fit one line.
    const bool fits = spread_line.size() + 2 + counts.size() <= text_columns;
    // The 2 in the test is the ", " between the parts. Where they do not fit, the comma stays
    // behind and the counts start under the range, past the label's columns.
    spread_line += fits ? ", " : ",\n" + std::string(label_width, ' ');
    out += "\n" + spread_line + counts + "\n";
    for (const folded_rows& f : folded) {
        out += "not shown    " + std::to_string(f.count) + " " +
               std::string(facts_of(f.unit).name) +
               (f.count == 1 ? " row, the same as its " : " rows, each the same as its ") +
               std::string(facts_of(f.as).name) + " row\n";
    }
    if (any_past) out += "!            past its error bound\n";
    if (any_decimal) out += "=            the decimal sum, rounded once to binary64\n";
    if (ulps && any_binary32) out += "ulp          binary32's on the float and x87-24 rows\n";
    return out;
}

// The json type keeps members in the order they are first set, so the order of these assignments
// is the order of the document.
std::string json_report(const analysis& a, const input_notes& notes) {
    json doc;
    doc["count"] = a.count;
    doc["exact_sum"] = number_json(a.exact);
    doc["sum_of_magnitudes"] = number_json(a.magnitudes);
    // The condition number can be infinite, which JSON has no number for, so it goes through
    // measure_json.
    doc["condition_number"] = measure_json(condition_number(a.magnitudes, a.exact));
    doc["notes"] = {{"rounded", notes.rounded},
                    {"underflowed", notes.underflowed},
                    {"subnormal", notes.subnormal},
                    {"infinite", notes.infinite},
                    {"nan", notes.nan},
                    {"nan_as_zero", notes.nan_as_zero},
                    {"skipped", notes.skipped}};
    // Unlike the text report, this gives the decimal sum wherever there is one, even if no value
    // was rounded on input.
    const std::optional<exact_decimal> sum = notes.decimal.result();
    const std::optional<double> decimal = decimal_rounded(sum);
    // decimal holds a value exactly when sum does, so sum can be read inside this branch.
    if (decimal) {
        doc["decimal_sum"] = {{"decimal", sum->text}, {"rounded", number_json(*decimal)}};
        const input_rounding moved = input_rounding_of(a.exact, *decimal);
        doc["input_rounding"] = {{"absolute", measure_json(moved.absolute)},
                                 {"ulp", measure_json(moved.ulp)},
                                 {"relative", measure_json(moved.relative)}};
    }
    auto rows = json::array();
    for (const row& r : a.rows) {
        const measures& m = r.measured;
        json row_doc = {{"configuration", name_of(r.config)},
                        {"result", number_json(r.result)},
                        {"error", measure_json(m.error)},
                        {"error_ulp", measure_json(m.error_ulp)},
                        {"relative_error", measure_json(m.relative)},
                        {"bound", measure_json(m.bound)},
                        {"bound_ulp", measure_json(m.bound_ulp)},
                        {"past_bound", r.past_bound}};
        // Left out of every row where there is no decimal sum. The comparison is by value: -0
        // matches 0, and a NaN matches nothing.
        if (decimal) row_doc["rounds_decimal_sum"] = r.result == *decimal;
        rows.push_back(row_doc);
    }
    doc["rows"] = rows;
    const spread s = spread_of(a.rows);
    doc["spread"] = {{"smallest", number_json(s.smallest)},
                     {"largest", number_json(s.largest)},
                     {"distinct", s.distinct}};
    return doc.dump(2) + "\n";
}

std::string csv_report(const analysis& a, const input_notes& notes) {
    // A cell holds one plain binary64, so a measure past its range is written as inf here, where
    // the text report still writes out its exponent.
    const auto number = [](const scaled& x) { return shortest_decimal(std::ldexp(x.d, x.scale)); };
    const std::optional<double> decimal = decimal_rounded(notes.decimal.result());
    std::string out =
        csv_line({"configuration", "result", "result_hex", "error", "error_ulp", "relative_error",
                  "bound", "bound_ulp", "past_bound", "rounds_decimal_sum"});
    for (const row& r : a.rows) {
        const measures& m = r.measured;
        // Every record has the ten fields of the header; without a decimal sum the last is empty,
        // not missing, so the columns stay in step.
        out += csv_line({name_of(r.config), shortest_decimal(r.result), hexadecimal(r.result),
                         number(m.error), number(m.error_ulp), number(m.relative), number(m.bound),
                         number(m.bound_ulp), r.past_bound ? "true" : "false",
                         decimal ? (r.result == *decimal ? "true" : "false") : ""});
    }
    return out;
}

}  // namespace probe
