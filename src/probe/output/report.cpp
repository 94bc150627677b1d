#include "output/report.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "core/configuration.h"
#include "core/ulps.h"
#include "output/json.h"
#include "output/text.h"

namespace probe {
namespace {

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
    if (n.nan > 0) parts.push_back(std::to_string(n.nan) + " NaN");
    if (n.skipped > 0) {
        parts.push_back(std::to_string(n.skipped) +
                        (n.skipped == 1 ? " empty field skipped" : " empty fields skipped"));
    }
    if (parts.empty()) return "every value exact as given";
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : "; ") + part;
    return text;
}

std::string condition_text(const analysis& a) {
    if (std::isnan(a.exact)) return "nan";
    // A sum that cancels to 0 or overflows is infinitely ill-conditioned.
    if (a.exact == 0 || std::isinf(a.exact)) return "inf";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.3g", a.magnitudes / std::fabs(a.exact));
    return buffer;
}

// A row's error and bound against the exact sum: in its ulps, or where the
// exact sum is 0, whose ulp is the smallest subnormal, in absolute terms.
struct row_measures {
    scaled error;
    scaled relative;
    scaled bound;
};

bool in_ulps(const analysis& a) { return std::isfinite(a.exact) && a.exact != 0; }

row_measures measures_of(const analysis& a, const row& r) {
    row_measures m;
    m.relative = relative_error(r.result, a.exact);
    if (in_ulps(a)) {
        m.error = error_in_ulps(r.result, a.exact);
        m.bound = {r.bound, -ulp_exponent(a.exact)};
    } else if (a.exact == 0) {
        m.error = difference_of(r.result, a.exact);
        m.bound = {r.bound, 0};
    } else {
        m.error = error_in_ulps(r.result, a.exact);
        m.bound = {std::nan(""), 0};
    }
    return m;
}

// The decimal sum rounded to binary64 where the input was decimal text.
std::optional<double> decimal_rounded(const std::optional<exact_decimal>& sum) {
    if (sum) return sum->rounded;
    return std::nullopt;
}

// How far the values as read moved the sum: the exact sum of the binary64
// values against the decimal sum rounded once.
std::string input_rounding_text(const analysis& a, double decimal) {
    if (decimal == 0 || !std::isfinite(decimal)) {
        const scaled diff = difference_of(a.exact, decimal);
        return scaled_to_text(diff.d, diff.scale) + " (absolute)";
    }
    const scaled ulps = error_in_ulps(a.exact, decimal);
    const scaled relative = relative_error(a.exact, decimal);
    return scaled_to_text(ulps.d, ulps.scale) + " ulp, " +
           scaled_to_text(relative.d, relative.scale) + " relative";
}

}  // namespace

std::string text_report(const analysis& a, const input_notes& notes) {
    std::string out;
    out += "values       " + std::to_string(a.count) + "\n";
    out += "exact sum    " + shortest_decimal(a.exact) + " = " + hexadecimal(a.exact) + "\n";
    out +=
        "sum of |x|   " + shortest_decimal(a.magnitudes) + " = " + hexadecimal(a.magnitudes) + "\n";
    // Where every value was read exactly, the decimal sum is the exact sum:
    // it is shown where the rounding on input made a difference.
    const std::optional<exact_decimal> sum = notes.decimal.result();
    const bool show_decimal = sum.has_value() && notes.rounded != 0;
    const double decimal = show_decimal ? sum->rounded : 0;
    if (show_decimal) {
        out += "decimal sum  " + sum->text + ", the numbers as written\n";
        out += "input rounding " + input_rounding_text(a, decimal) + "\n";
    } else if (notes.rounded != 0 && notes.decimal.any() && !sum) {
        out += "decimal sum  not computed: " + notes.decimal.missing_reason() + "\n";
    }
    out += "condition    " + condition_text(a) + "\n";
    out += "input        " + notes_text(notes) + "\n\n";

    const bool ulps = in_ulps(a);
    std::vector<std::vector<std::string>> cells = {{"configuration", "result", "hex",
                                                    ulps ? "error ulp" : "error", "relative",
                                                    ulps ? "bound ulp" : "bound"}};
    bool any_past = false;
    bool any_decimal = false;
    for (const row& r : a.rows) {
        const row_measures m = measures_of(a, r);
        std::string bound = std::isnan(m.bound.d) ? "-" : scaled_to_text(m.bound.d, m.bound.scale);
        if (r.past_bound) {
            bound += " !";
            any_past = true;
        }
        if (show_decimal && r.result == decimal) {
            bound += " =";
            any_decimal = true;
        }
        cells.push_back({name_of(r.config), shortest_decimal(r.result), hexadecimal(r.result),
                         scaled_to_text(m.error.d, m.error.scale),
                         scaled_to_text(m.relative.d, m.relative.scale), bound});
    }
    out += table(cells);

    const spread s = spread_of(a.rows);
    out += "\nspread       ";
    out += std::isnan(s.smallest)
               ? std::string("every result is nan")
               : shortest_decimal(s.smallest) + " to " + shortest_decimal(s.largest);
    out += ", " + std::to_string(s.distinct) +
           (s.distinct == 1 ? " distinct result" : " distinct results") + " in " +
           std::to_string(a.rows.size()) + (a.rows.size() == 1 ? " row\n" : " rows\n");
    if (any_past) out += "!            past its error bound\n";
    if (any_decimal) out += "=            the decimal sum, rounded once to binary64\n";
    return out;
}

std::string json_report(const analysis& a, const input_notes& notes) {
    json doc;
    doc["count"] = a.count;
    doc["exact_sum"] = number_json(a.exact);
    doc["sum_of_magnitudes"] = number_json(a.magnitudes);
    const std::string condition = condition_text(a);
    doc["condition_number"] = condition == "inf" || condition == "nan"
                                  ? json(condition)
                                  : measure_json(a.magnitudes / std::fabs(a.exact));
    doc["notes"] = {{"rounded", notes.rounded},
                    {"underflowed", notes.underflowed},
                    {"subnormal", notes.subnormal},
                    {"infinite", notes.infinite},
                    {"nan", notes.nan},
                    {"skipped", notes.skipped}};
    const std::optional<exact_decimal> sum = notes.decimal.result();
    const std::optional<double> decimal = decimal_rounded(sum);
    if (decimal) {
        doc["decimal_sum"] = {{"decimal", sum->text}, {"rounded", number_json(*decimal)}};
        const scaled diff = difference_of(a.exact, *decimal);
        const scaled ulps = error_in_ulps(a.exact, *decimal);
        const scaled relative = relative_error(a.exact, *decimal);
        doc["input_rounding"] = {{"absolute", measure_json(diff.d, diff.scale)},
                                 {"ulp", measure_json(ulps.d, ulps.scale)},
                                 {"relative", measure_json(relative.d, relative.scale)}};
    }
    auto rows = json::array();
    for (const row& r : a.rows) {
        const bool finite = std::isfinite(a.exact);
        const scaled ulps = error_in_ulps(r.result, a.exact);
        const scaled error = finite ? difference_of(r.result, a.exact) : ulps;
        const scaled relative = relative_error(r.result, a.exact);
        json row_doc = {
            {"configuration", name_of(r.config)},
            {"result", number_json(r.result)},
            {"error", measure_json(error.d, error.scale)},
            {"error_ulp", measure_json(ulps.d, ulps.scale)},
            {"relative_error", measure_json(relative.d, relative.scale)},
            {"bound", finite ? measure_json(r.bound) : json("nan")},
            {"bound_ulp", finite ? measure_json(r.bound, -ulp_exponent(a.exact)) : json("nan")},
            {"past_bound", r.past_bound}};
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
    const auto number = [](const scaled& x) { return shortest_decimal(std::ldexp(x.d, x.scale)); };
    const std::optional<double> decimal = decimal_rounded(notes.decimal.result());
    std::string out =
        csv_line({"configuration", "result", "result_hex", "error", "error_ulp", "relative_error",
                  "bound", "bound_ulp", "past_bound", "rounds_decimal_sum"});
    const bool finite = std::isfinite(a.exact);
    for (const row& r : a.rows) {
        const scaled ulps = error_in_ulps(r.result, a.exact);
        const scaled error = finite ? difference_of(r.result, a.exact) : ulps;
        out += csv_line({name_of(r.config), shortest_decimal(r.result), hexadecimal(r.result),
                         number(error), number(ulps), number(relative_error(r.result, a.exact)),
                         finite ? shortest_decimal(r.bound) : "nan",
                         finite ? number({r.bound, -ulp_exponent(a.exact)}) : "nan",
                         r.past_bound ? "true" : "false",
                         decimal ? (r.result == *decimal ? "true" : "false") : ""});
    }
    return out;
}

}  // namespace probe
