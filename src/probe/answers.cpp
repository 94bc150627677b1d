/*
 * Renders finished results as one returned string, in a text form and a JSON form built from the
 * same structures. The text functions collect rows of cells and hand them to table(); the JSON
 * functions fill an ordered_json document, whose keys keep their insertion order, and dump it with
 * a two-space indent and a closing newline. Small helpers fix the shared formats, so a number
 * appears as its shortest decimal beside its hexadecimal form in both. Steps are numbered from 1
 * in the output, while the vectors behind them are indexed from 0.
 */
#include "answers.h"

#include <algorithm>
#include <iterator>
#include <nlohmann/json.hpp>

#include "format.h"

namespace probe {
namespace {

using json = nlohmann::ordered_json;

// Takes a unit's name out of a whole configuration name. The order, seeds and method passed to
// name_of only fill the other fields and are cut off again.
std::string unit_name(unit_kind unit) {
    const std::string name = name_of({order_kind::given, 0, unit, method_kind::recursive, 0});
    // Keeps what lies between the first and the last slash: in given/xmm/recursive they are at 5
    // and 9, so substr(6, 3) gives xmm.
    return name.substr(name.find('/') + 1, name.rfind('/') - name.find('/') - 1);
}

std::string positions_text(const std::vector<std::size_t>& positions) {
    std::string text;
    for (const std::size_t p : positions) {
        if (!text.empty()) text += ' ';
        text += std::to_string(p);
    }
    return text;
}

std::string value_text(double x) { return shortest_decimal(x) + " = " + hexadecimal(x); }

// Both forms are strings, so the JSON writer cannot reformat the digits, and infinities and NaNs
// are not turned into null as JSON numbers would be.
json number_json(double x) { return {{"decimal", shortest_decimal(x)}, {"hex", hexadecimal(x)}}; }

// The cells must stay in the order of the header row in trace_text.
std::vector<std::string> step_cells(std::size_t number, const trace_step& s) {
    return {std::to_string(number),
            std::to_string(s.position),
            shortest_decimal(s.addend),
            s.sum_hex,
            s.error,
            label_text(s.labels)};
}

// The addend of a step and, in brackets, its input position.
std::string added(const trace_step& s) {
    std::string text = shortest_decimal(s.addend);
    text += " (";
    text += std::to_string(s.position);
    text += ')';
    return text;
}

json step_json(std::size_t number, const trace_step& s) {
    return {{"step", number},
            {"position", s.position},
            {"addend", number_json(s.addend)},
            {"sum", s.sum_hex},
            {"sum_decimal", shortest_decimal(s.sum_value)},
            {"error", s.error},
            {"labels", json(label_list(s.labels))}};
}

}  // namespace

std::string match_text(const std::vector<match_result>& matches) {
    std::string out;
    for (const match_result& m : matches) {
        if (!out.empty()) out += "\n";
        // A value without a match gets only its nearest configurations, then the loop moves on;
        // the lines further down are for matched values.
        if (!m.matched()) {
            out += value_text(m.value) + ": no configuration gives it; the nearest:\n";
            std::vector<std::vector<std::string>> rows;
            for (const auto& [config, result] : m.nearest) {
                // The error is measured from the value asked about, and fabs drops its sign, since
                // the text gives a distance and not a direction.
                const scaled error = error_in_ulps(result, m.value);
                rows.push_back({"  " + name_of(config), shortest_decimal(result),
                                scaled_to_text(std::fabs(error.d), error.scale) + " ulp away"});
            }
            out += table(rows);
            continue;
        }
        out += value_text(m.value) + ": given by\n";
        for (const configuration& config : m.configs) out += "  " + name_of(config) + "\n";
        for (const unit_match& u : m.orders) {
            // With 2 orders out of 6 on xmm and the example {2, 0, 1}, this reads "2 of the 6
            // orders on xmm, for one positions 2 0 1".
            out += "  " + std::to_string(u.result.orders) + " of the " + std::to_string(u.total) +
                   " orders on " + unit_name(u.unit) + ", for one positions " +
                   positions_text(u.result.example) + "\n";
        }
    }
    return out;
}

std::string match_json(const std::vector<match_result>& matches) {
    json doc = json::array();
    for (const match_result& m : matches) {
        // Each entry carries the same keys whether or not it matched; a list with nothing in it is
        // written as an empty array, so scripts need not test for a missing key.
        json entry = {{"value", number_json(m.value)}, {"matched", m.matched()}};
        json configs = json::array();
        // name_of is passed by its bare name, which compiles only while it has a single overload.
        std::transform(m.configs.begin(), m.configs.end(), std::back_inserter(configs), name_of);
        entry["configurations"] = configs;
        json orders = json::array();
        for (const unit_match& u : m.orders) {
            // cppcheck-suppress useStlAlgorithm
            orders.push_back({{"unit", unit_name(u.unit)},
                              {"orders", u.result.orders},
                              {"of", u.total},
                              {"example", u.result.example}});
        }
        entry["orders"] = orders;
        json nearest = json::array();
        // Written whatever matched() says, unlike in match_text, which shows the nearest only when
        // nothing matched.
        for (const auto& [config, result] : m.nearest) {
            const scaled error = error_in_ulps(result, m.value);
            nearest.push_back({{"configuration", name_of(config)},
                               {"result", number_json(result)},
                               {"ulps", scaled_to_text(std::fabs(error.d), error.scale)}});
        }
        entry["nearest"] = nearest;
        doc.push_back(entry);
    }
    return doc.dump(2) + "\n";
}

std::string orders_text(const std::vector<unit_orders>& units, std::size_t count) {
    // The heading takes the number of orders from the first unit and states it for all of them, so
    // the units must share one count; with no units it says 0.
    std::string out = "every order of " + std::to_string(count) +
                      " values: " + std::to_string(units.empty() ? 0 : units.front().orders) +
                      " orders on each unit\n";
    for (const unit_orders& u : units) {
        out += '\n';
        out += unit_name(u.unit) + ": " + std::to_string(u.results.size()) +
               (u.results.size() == 1 ? " distinct result\n" : " distinct results\n");
        std::vector<std::vector<std::string>> rows;
        for (const order_result& r : u.results) {
            // cppcheck-suppress useStlAlgorithm
            rows.push_back({"  " + shortest_decimal(r.value), hexadecimal(r.value),
                            std::to_string(r.orders) + (r.orders == 1 ? " order" : " orders"),
                            "for one positions " + positions_text(r.example)});
        }
        out += table(rows);
    }
    return out;
}

std::string orders_json(const std::vector<unit_orders>& units, std::size_t count) {
    // The units array is made at once, so an empty input still gives an empty array under that
    // key.
    json doc = {{"count", count}, {"units", json::array()}};
    for (const unit_orders& u : units) {
        json results = json::array();
        for (const order_result& r : u.results) {
            // cppcheck-suppress useStlAlgorithm
            results.push_back(
                {{"result", number_json(r.value)}, {"orders", r.orders}, {"example", r.example}});
        }
        doc["units"].push_back(
            {{"unit", unit_name(u.unit)}, {"orders", u.orders}, {"results", results}});
    }
    return doc.dump(2) + "\n";
}

std::string trace_text(const trace& t) {
    std::vector<std::vector<std::string>> rows = {
        {"step", "position", "addend", "running sum", "error", "labels"}};
    for (std::size_t k = 0; k < t.steps.size(); ++k) rows.push_back(step_cells(k + 1, t.steps[k]));
    std::string out = "trace of " + name_of(t.config) + "\n\n" + table(rows);
    if (t.final_rounding) {
        const trace_step& f = *t.final_rounding;
        out += "\nfinal rounding to binary64: " + f.sum_hex + ", error " + f.error;
        // A rounding without labels ends after its error, with no dangling comma.
        if (f.labels != 0) out += ", " + label_text(f.labels);
        out += "\n";
    }
    out += "result: " + value_text(t.result) + "\n";
    return out;
}

std::string trace_json(const trace& t) {
    json steps = json::array();
    for (std::size_t k = 0; k < t.steps.size(); ++k) steps.push_back(step_json(k + 1, t.steps[k]));
    json doc = {{"configuration", name_of(t.config)}, {"steps", steps}};
    // Without a final rounding the key is left out altogether, not set to null.
    if (t.final_rounding) {
        doc["final_rounding"] = {{"result", t.final_rounding->sum_hex},
                                 {"error", t.final_rounding->error},
                                 {"labels", json(label_list(t.final_rounding->labels))}};
    }
    doc["result"] = number_json(t.result);
    return doc.dump(2) + "\n";
}

// Sets two traces side by side up to and including the step where they part. Rows are paired by
// index, so b needs a step for each one shown from a.
std::string diff_text(const trace& a, const trace& b, std::size_t first) {
    const std::string name_a = name_of(a.config);
    const std::string name_b = name_of(b.config);
    // With 8 steps, first = 3 shows steps 1 to 3 and first = 0 shows all 8.
    const std::size_t shown = first == 0 ? a.steps.size() : first;
    std::vector<std::vector<std::string>> rows = {
        {"step", "A adds", "A running sum", "B adds", "B running sum"}};
    for (std::size_t k = 0; k < shown && k < a.steps.size(); ++k) {
        rows.push_back({std::to_string(k + 1), added(a.steps[k]), a.steps[k].sum_hex,
                        added(b.steps[k]), b.steps[k].sum_hex});
    }
    std::string out = "A: " + name_a + "\nB: " + name_b + "\n\n" + table(rows) + "\n";
    if (first == 0) {
        out +=
            "the running sums agree at every step: the final rounding alone explains any "
            "difference\n";
    } else {
        // `first` counts from 1, hence the minus one; this branch has first at least 1, so the
        // index cannot wrap around, but both traces must reach that step.
        const std::string labels_a = label_text(a.steps[first - 1].labels);
        const std::string labels_b = label_text(b.steps[first - 1].labels);
        out += "first difference at step " + std::to_string(first) + "\n";
        // An empty label text is printed as "exact", so the line is never left blank after its
        // letter.
        out += "  A: " + (labels_a.empty() ? std::string("exact") : labels_a) + "\n";
        out += "  B: " + (labels_b.empty() ? std::string("exact") : labels_b) + "\n";
    }
    out += "A gives " + value_text(a.result) + "\nB gives " + value_text(b.result) + "\n";
    return out;
}

std::string diff_json(const trace& a, const trace& b, std::size_t first) {
    // The same cut as in diff_text, so both forms show the same steps.
    const std::size_t shown = first == 0 ? a.steps.size() : first;
    json steps = json::array();
    for (std::size_t k = 0; k < shown && k < a.steps.size(); ++k) {
        steps.push_back({{"step", k + 1},
                         {"a", step_json(k + 1, a.steps[k])},
                         {"b", step_json(k + 1, b.steps[k])}});
    }
    json doc = {{"a", name_of(a.config)}, {"b", name_of(b.config)}, {"steps", steps}};
    // Null stands for sums that never differ, where the text form prints a sentence. Both arms are
    // json because a conditional needs one common type.
    doc["first_difference"] = first == 0 ? json(nullptr) : json(first);
    doc["a_result"] = number_json(a.result);
    doc["b_result"] = number_json(b.result);
    return doc.dump(2) + "\n";
}

}  // namespace probe
