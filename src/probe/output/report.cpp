#include "report.h"

#include <cmath>
#include <cstdio>

#include "configuration.h"
#include "json.h"
#include "text.h"
#include "ulps.h"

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

}  // namespace

std::string text_report(const analysis& a, const input_notes& notes) {
    std::string out;
    out += "values       " + std::to_string(a.count) + "\n";
    out += "exact sum    " + shortest_decimal(a.exact) + " = " + hexadecimal(a.exact) + "\n";
    out +=
        "sum of |x|   " + shortest_decimal(a.magnitudes) + " = " + hexadecimal(a.magnitudes) + "\n";
    out += "condition    " + condition_text(a) + "\n";
    out += "input        " + notes_text(notes) + "\n\n";

    std::vector<std::vector<std::string>> cells = {
        {"configuration", "result", "hex", "error ulp", "bound ulp"}};
    bool any_past = false;
    const int ulp = ulp_exponent(std::isfinite(a.exact) ? a.exact : 0.0);
    for (const row& r : a.rows) {
        const scaled error = error_in_ulps(r.result, a.exact);
        std::string bound = std::isfinite(a.exact) ? scaled_to_text(r.bound, -ulp) : "-";
        if (r.past_bound) {
            bound += " !";
            any_past = true;
        }
        cells.push_back({name_of(r.config), shortest_decimal(r.result), hexadecimal(r.result),
                         scaled_to_text(error.d, error.scale), bound});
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
    const int ulp = ulp_exponent(std::isfinite(a.exact) ? a.exact : 0.0);
    auto rows = json::array();
    for (const row& r : a.rows) {
        const scaled error = error_in_ulps(r.result, a.exact);
        rows.push_back(
            {{"configuration", name_of(r.config)},
             {"result", number_json(r.result)},
             {"error_ulp", measure_json(error.d, error.scale)},
             {"bound_ulp", std::isfinite(a.exact) ? measure_json(r.bound, -ulp) : json("nan")},
             {"past_bound", r.past_bound}});
    }
    doc["rows"] = rows;
    const spread s = spread_of(a.rows);
    doc["spread"] = {{"smallest", number_json(s.smallest)},
                     {"largest", number_json(s.largest)},
                     {"distinct", s.distinct}};
    return doc.dump(2) + "\n";
}

}  // namespace probe
