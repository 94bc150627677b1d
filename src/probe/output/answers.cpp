/*
 * Turns what the matching, permutation and tracing code finds into answers: aligned tables for
 * people, JSON and CSV for scripts. The match and orders functions build one string and return it,
 * while the write_ functions send their output to a sink, mostly line by line or member by member
 * as it is computed. A table of a full trace takes two walks over the same sum, because the column
 * widths must be known before the first line goes out; JSON and CSV take one. A tracer has to be
 * walked to its end, or finished, before its result is written.
 */
#include "output/answers.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "common/quoted.h"
#include "core/orders.h"
#include "core/ulps.h"
#include "output/json.h"
#include "output/text.h"

namespace probe {
namespace {

// Makes a std::string of the name, so that callers can join it to other text with +.
std::string unit_name(unit_kind unit) { return std::string(facts_of(unit).name); }

// A space goes before each position but the first, so {3, 1, 2} gives "3 1 2" and an empty list
// gives an empty string.
std::string positions_text(const std::vector<std::size_t>& positions) {
    std::string text;
    for (const std::size_t p : positions) {
        if (!text.empty()) text += ' ';
        text += std::to_string(p);
    }
    return text;
}

// The decimal is for reading, the hexadecimal shows the same double digit for digit.
std::string value_text(double x) { return shortest_decimal(x) + " = " + hexadecimal(x); }

// A step's error as the trace writes it: exact hexadecimal, or '-' where it
// has none.
std::string error_text(bool has_error, const wide_integer& error) {
    // error is read only when has_error is true, so the caller can pass the field as it stands.
    return has_error ? hexadecimal(error) : std::string(1, '-');
}

// In JSON, "nan": the one form of every measure that has no finite value.
std::string error_json(bool has_error, const wide_integer& error) {
    // JSON has no literal for NaN, so this is a string, the same type as the hexadecimal it
    // replaces.
    return has_error ? hexadecimal(error) : std::string("nan");
}

// The order of these seven cells must match trace_header and trace_csv_header, and write_trace_csv
// replaces cells 4 and 5, the two errors, by index. The tracer is passed for its unit, in whose
// form the running sum is written.
std::vector<std::string> step_cells(const tracer& t, std::size_t number, const trace_step& s) {
    return {std::to_string(number),
            std::to_string(s.position),
            shortest_decimal(s.addend),
            hexadecimal(t.unit(), s.sum),
            error_text(s.has_error, s.error),
            error_text(s.has_accumulated, s.accumulated),
            label_text(s.labels)};
}

// The addend of a step and, in brackets, its input position.
std::string added(const trace_step& s) {
    // An addend of 130 at position 4 becomes "130 (4)".
    std::string text = shortest_decimal(s.addend);
    text += " (";
    text += std::to_string(s.position);
    text += ')';
    return text;
}

// Holds the running sum twice, exactly as the unit has it and as the decimal of sum_value, while
// the table has only the exact form. Labels become a list here rather than one text, so that
// scripts need not split it.
json step_json(const tracer& t, std::size_t number, const trace_step& s) {
    return {{"step", number},
            {"position", s.position},
            {"addend", number_json(s.addend)},
            {"sum", hexadecimal(t.unit(), s.sum)},
            {"sum_decimal", shortest_decimal(s.sum_value)},
            {"error", error_json(s.has_error, s.error)},
            {"accumulated", error_json(s.has_accumulated, s.accumulated)},
            {"labels", json(label_list(s.labels))}};
}

// Titles for step_cells, one for each cell and in the same order.
const std::vector<std::string> trace_header = {"step",  "position",    "addend", "running sum",
                                               "error", "accumulated", "labels"};
// The same columns for CSV; only "running_sum" differs, written without a space so that every
// column name is one word.
const std::vector<std::string> trace_csv_header = {"step",  "position",    "addend", "running_sum",
                                                   "error", "accumulated", "labels"};

// "they carry 87.6% of the whole error", or why there is no share.
std::string share_text(const worst_steps& w) {
    // share is optional, and must be tested before it is dereferenced below.
    if (!w.share)
        return "their share of the whole error: - (a step has no error, or the whole is 0)";
    char buffer[48];
    // Three significant digits: a share of 0.8764 is multiplied to 87.64 and written "87.6%". The
    // doubled percent sign prints one, and 48 bytes hold the longest text that %.3g can give.
    std::snprintf(buffer, sizeof buffer, "%.3g%%", *w.share * 100);
    return std::string("they carry ") + buffer + " of the whole error";
}
// Titles for diff_cells: the step number, then an addend and a running sum for each side.
const std::vector<std::string> diff_header = {"step", "A adds", "A running sum", "B adds",
                                              "B running sum"};

// What every walk of a diff shares: each order, arranged once, the first
// step where the sums part, and the steps shown, up to that one or all.
struct walk {
    // Members are initialised in the order they are declared, not in the order of this list. first
    // needs both orders and shown needs first, so the four fields below must keep their order.
    walk(const configuration& a, const configuration& b, std::span<const double> values)
        : a_order(a.order, a.seed, values),
          b_order(b.order, b.seed, values),
          first(first_difference(a, a_order, b, b_order, values)),
          shown(first == 0 ? values.size() : first) {}

    // Kept here so that every tracer of a walk can be given the same arrangement, without
    // arranging the values again for the second pass.
    order_positions a_order;
    order_positions b_order;
    // Steps count from 1, which leaves 0 to mean that the sums never part.
    std::size_t first;
    // With 5 values, a first of 3 shows steps 1 to 3, and a first of 0 shows all 5.
    std::size_t shown;
};

// Each sum is written with the unit of its own tracer, since the two configurations may sum on
// different units.
std::vector<std::string> diff_cells(const tracer& a, const trace_step& x, const tracer& b,
                                    const trace_step& y, std::size_t number) {
    return {std::to_string(number), added(x), hexadecimal(a.unit(), x.sum), added(y),
            hexadecimal(b.unit(), y.sum)};
}

}  // namespace

// Writes one block for each value, in the order given. An unmatched value gets its nearest
// configurations and nothing else; a matched one gets its configurations, then its orders, then
// those that agree with it as printed. No matches at all give an empty string.
std::string match_text(const std::vector<match_result>& matches) {
    std::string out;
    for (const match_result& m : matches) {
        if (!out.empty()) out += "\n";
        if (!m.matched()) {
            out += value_text(m.value) + ": no configuration gives it; the nearest:\n";
            std::vector<std::vector<std::string>> rows;
            for (const auto& [config, result] : m.nearest) {
                // The sign of the error is dropped below, because the row says only how far away
                // the result is.
                const scaled error = error_in_ulps(result, m.value);
                rows.push_back({"  " + name_of(config), shortest_decimal(result),
                                scaled_to_text(std::fabs(error.d), error.scale) + " ulp away"});
            }
            out += table(rows);
            continue;
        }
        // Shared by the exact and the printed orders. It adds no newline, since the printed ones
        // still append the value they give. With 2 orders out of 6 and the example {2, 1, 3} it
        // reads "2 of the 6 orders on", the unit's name, then "for one positions 2 1 3".
        const auto orders_line = [](const unit_match& u) {
            return "  " + std::to_string(u.result.orders) + " of the " + std::to_string(u.total) +
                   " orders on " + unit_name(u.unit) + ", for one positions " +
                   positions_text(u.result.example);
        };
        // matched() and exactly() are separate questions: a value that passes the first can fail
        // the second, and is then announced as given exactly by none.
        out += value_text(m.value) + (m.exactly() ? ": given by\n" : ": given exactly by none\n");
        for (const configuration& config : m.configs) out += "  " + name_of(config) + "\n";
        for (const unit_match& u : m.orders) out += orders_line(u) + "\n";
        // Also guards the lines below, which dereference m.printed: it has to be set whenever one
        // of the two printed lists has an entry.
        if (m.printed_configs.empty() && m.printed_orders.empty()) continue;
        out += "printed with " + describe(*m.printed) + " as " + probe::quoted(m.printed->text) +
               ", by\n";
        std::vector<std::vector<std::string>> rows;
        // Each configuration is shown with its result, unlike in the exact list, because agreeing
        // in print does not settle which double was given.
        for (const auto& [config, result] : m.printed_configs)
            rows.push_back({"  " + name_of(config), value_text(result)});
        out += table(rows);
        for (const unit_match& u : m.printed_orders)
            out += orders_line(u) + ", giving " + value_text(u.result.value) + "\n";
    }
    return out;
}

// Every key is written for every value, matched or not: a list is empty where there is nothing to
// tell, and "printed" is null where there is no printed form. Scripts can thus read each entry
// without testing for missing keys.
std::string match_json(const std::vector<match_result>& matches) {
    json doc = json::array();
    for (const match_result& m : matches) {
        json entry = {{"value", number_json(m.value)}, {"matched", m.matched()}};
        json configs = json::array();
        // back_inserter appends one name for each configuration. Passing name_of by its bare name
        // works only while it has a single overload.
        std::transform(m.configs.begin(), m.configs.end(), std::back_inserter(configs), name_of);
        entry["configurations"] = configs;
        json orders = json::array();
        // "of" is the number of orders tried on the unit, so "orders" 2 and "of" 6 mean that a
        // third of them give the value.
        for (const unit_match& u : m.orders) {
            // cppcheck-suppress useStlAlgorithm
            orders.push_back({{"unit", unit_name(u.unit)},
                              {"orders", u.result.orders},
                              {"of", u.total},
                              {"example", u.result.example}});
        }
        entry["orders"] = orders;
        json nearest = json::array();
        for (const auto& [config, result] : m.nearest) {
            // As in the text, the distance has no sign. It is a number with a separate scale, so
            // measure_json gets both parts.
            const scaled error = error_in_ulps(result, m.value);
            nearest.push_back({{"configuration", name_of(config)},
                               {"result", number_json(result)},
                               {"ulps", measure_json(std::fabs(error.d), error.scale)}});
        }
        entry["nearest"] = nearest;
        if (m.printed) {
            // Two wordings cover the styles: any kind other than decimals is written as
            // significant digits.
            entry["printed"] = {
                {"style", m.printed->kind == printed_form::style::decimals ? "decimals"
                                                                           : "significant digits"},
                {"digits", m.printed->digits},
                {"text", m.printed->text}};
        } else {
            entry["printed"] = nullptr;
        }
        json printed_configs = json::array();
        for (const auto& [config, result] : m.printed_configs) {
            // cppcheck-suppress useStlAlgorithm
            printed_configs.push_back(
                {{"configuration", name_of(config)}, {"result", number_json(result)}});
        }
        entry["printed_configurations"] = printed_configs;
        json printed_orders = json::array();
        // These entries carry "result", which the exact orders do without, since an order that
        // agrees only in print may give a double other than m.value.
        for (const unit_match& u : m.printed_orders) {
            // cppcheck-suppress useStlAlgorithm
            printed_orders.push_back({{"unit", unit_name(u.unit)},
                                      {"orders", u.result.orders},
                                      {"of", u.total},
                                      {"example", u.result.example},
                                      {"result", number_json(u.result.value)}});
        }
        entry["printed_orders"] = printed_orders;
        doc.push_back(entry);
    }
    return doc.dump(2) + "\n";
}

// The heading states one number of orders for all units and takes it from the first, so it relies
// on every unit having been given the same orders. With no units it says 0.
std::string orders_text(const std::vector<unit_orders>& units, std::size_t count) {
    std::string out = "every order of " + std::to_string(count) +
                      " values: " + std::to_string(units.empty() ? 0 : units.front().orders) +
                      " orders on each unit\n";
    for (const unit_orders& u : units) {
        out += '\n';
        // A single distinct result means that the order of the values makes no difference on this
        // unit.
        out += unit_name(u.unit) + ": " + std::to_string(u.results.size()) +
               (u.results.size() == 1 ? " distinct result\n" : " distinct results\n");
        std::vector<std::vector<std::string>> rows;
        // r.orders counts the orders that lead to this result, and r.example is one of them, so
        // that a reader can repeat it.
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

// Here the number of orders stands in each unit, where the text states it once. Without units the
// "units" key remains, as an empty array.
std::string orders_json(const std::vector<unit_orders>& units, std::size_t count) {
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

// With worst at 0 every step is written, otherwise only the ones that worst_of picks. In both
// cases all rows are measured before the first is written.
void write_trace_text(const configuration& config, std::span<const double> values, sink& out,
                      std::size_t worst) {
    // Arranged once and handed to each tracer below, so that the measuring walk and the writing
    // walk take the values in the same order.
    const order_positions order(config.order, config.seed, values);
    table_layout layout;
    // The titles are measured as well, or a column of short cells would be too narrow for its own
    // title.
    layout.measure(trace_header);
    trace_step step;
    if (worst != 0) {
        tracer t(config, values, order);
        // The picked steps are held in w, so they can be measured and then written without a
        // second tracer.
        const worst_steps w = worst_of(t, worst);
        for (const auto& [k, s] : w.steps) layout.measure(step_cells(t, k, s));
        // The count is taken from w.steps and not from worst, as a trace can have fewer steps than
        // were asked for.
        out.write("trace of " + name_of(config) + ": the " + std::to_string(w.steps.size()) +
                  (w.steps.size() == 1 ? " step" : " steps") + " with the largest errors\n\n");
        out.write(layout.line(trace_header));
        for (const auto& [k, s] : w.steps) out.write(layout.line(step_cells(t, k, s)));
        out.write("\n" + share_text(w) + "\n");
        out.write("result: " + value_text(t.result()) + "\n");
        return;
    }
    // Once to measure the columns, once to write them: constant memory.
    tracer measured(config, values, order);
    // next fills step and returns false when no step is left. The one step object is reused, which
    // is what keeps the memory constant.
    for (std::size_t k = 1; measured.next(step); ++k) layout.measure(step_cells(measured, k, step));

    out.write("trace of " + name_of(config) + "\n\n");
    out.write(layout.line(trace_header));
    // The first tracer is used up, so the writing needs a new one. Given the same configuration,
    // values and order it yields the same cells, and the measured widths fit them.
    tracer t(config, values, order);
    for (std::size_t k = 1; t.next(step); ++k) out.write(layout.line(step_cells(t, k, step)));
    // Asked for only after the loop has taken the last step. It is empty when there is no final
    // rounding to report, and the line is then left out.
    if (const auto last = t.last_rounding()) {
        std::string text = "\nfinal rounding to binary64: " + hexadecimal(last->result) +
                           ", error " + error_text(last->has_error, last->error);
        // Labels of 0 name nothing; the test keeps a stray comma off the end of the line.
        if (last->labels != 0) text += ", " + label_text(last->labels);
        out.write(text + "\n");
    }
    out.write("result: " + value_text(t.result()) + "\n");
}

void write_trace_json(const configuration& config, std::span<const double> values, sink& out,
                      std::size_t worst) {
    // Members go out in the order of the calls, so an array has to be closed before the next
    // member is written, and end comes last.
    json_writer doc(out);
    doc.member("configuration", name_of(config));
    // JSON has no columns to align, so one walk is enough and no order has to be shared between
    // tracers.
    tracer t(config, values);
    trace_step step;
    if (worst != 0) {
        const worst_steps w = worst_of(t, worst);
        doc.begin_array("steps");
        for (const auto& [k, s] : w.steps) doc.element(step_json(t, k, s));
        doc.end_array();
        // The key "share" appears only when worst was given. There, "nan" says that the share was
        // asked for but does not exist.
        doc.member("share", w.share ? measure_json(*w.share) : json("nan"));
    } else {
        doc.begin_array("steps");
        for (std::size_t k = 1; t.next(step); ++k) doc.element(step_json(t, k, step));
        doc.end_array();
    }
    // Written in both modes, whereas the text leaves the final rounding out when it shows only the
    // worst steps.
    if (const auto last = t.last_rounding()) {
        doc.member("final_rounding", {{"result", hexadecimal(last->result)},
                                      {"error", error_json(last->has_error, last->error)},
                                      {"labels", json(label_list(last->labels))}});
    }
    doc.member("result", number_json(t.result()));
    doc.end();
}

void write_trace_csv(const configuration& config, std::span<const double> values, sink& out,
                     std::size_t worst) {
    // Starts from the cells of the table and changes only how a missing error is written: "nan",
    // as in JSON, instead of '-'.
    const auto fields = [](const tracer& t, std::size_t k, const trace_step& s) {
        std::vector<std::string> f = step_cells(t, k, s);
        // Indices 4 and 5 are the error and the accumulated error in step_cells. If a column is
        // added or moved there, these must follow.
        f[4] = error_json(s.has_error, s.error);
        f[5] = error_json(s.has_accumulated, s.accumulated);
        return f;
    };
    // Written before any step is taken, so that a trace without steps still gives its header.
    out.write(csv_line(trace_csv_header));
    tracer t(config, values);
    if (worst != 0) {
        // The loop names the data member steps of the returned object directly, which keeps that
        // whole object alive until the loop ends. Before C++23, going through a getter that
        // returns a reference would not.
        for (const auto& [k, s] : worst_of(t, worst).steps) out.write(csv_line(fields(t, k, s)));
        return;
    }
    trace_step step;
    for (std::size_t k = 1; t.next(step); ++k) out.write(csv_line(fields(t, k, step)));
}

namespace {

// An operation's fields: its step, operands (one where a value enters), sum,
// error, accumulated error and labels; missing errors as `none` says.
std::vector<std::string> operation_cells(std::size_t number, const operation_step& s,
                                         const std::string& none) {
    // none is '-' for the table and "nan" for the CSV, which lets one function serve both.
    const auto error = [&](bool has, const wide_integer& e) { return has ? hexadecimal(e) : none; };
    // Eight cells in the order of operations_header. An entering value has no second operand, so
    // cell 3 reads "(enters)"; write_operations_csv clears that cell by its index.
    return {std::to_string(number),
            std::to_string(s.depth),
            hexadecimal(s.a),
            s.enters ? std::string("(enters)") : hexadecimal(s.b),
            hexadecimal(s.sum),
            error(s.has_error, s.error),
            error(s.has_accumulated, s.accumulated),
            label_text(s.labels)};
}

// Serves as the header of both the table and the CSV, which works because none of the names has a
// space.
const std::vector<std::string> operations_header = {"step", "depth", "a",           "b",
                                                    "sum",  "error", "accumulated", "labels"};

}  // namespace

void write_operations_text(const configuration& config, std::span<const double> values, sink& out) {
    // Once to measure the columns, once to write them.
    table_layout layout;
    layout.measure(operations_header);
    std::size_t count = 0;
    // The first run measures and counts, and its result is dropped. The count must be known early
    // because the heading states it.
    trace_operations(config, values, [&](const operation_step& s) {
        layout.measure(operation_cells(++count, s, "-"));
    });
    out.write("trace of " + name_of(config) + ": " + std::to_string(count) +
              (count == 1 ? " rounding operation" : " rounding operations") +
              ", in the order the method makes them\n\n");
    out.write(layout.line(operations_header));
    std::size_t k = 0;
    // The second run numbers the operations from 1 again, so k has to start at 0. It must make the
    // same operations as the first, or the rows would not fit the measured widths.
    const double result = trace_operations(config, values, [&](const operation_step& s) {
        out.write(layout.line(operation_cells(++k, s, "-")));
    });
    out.write("result: " + value_text(result) + "\n");
}

void write_operations_json(const configuration& config, std::span<const double> values, sink& out) {
    json_writer doc(out);
    doc.member("configuration", name_of(config));
    doc.begin_array("operations");
    std::size_t k = 0;
    // Each operation is written from inside the callback while the sum is still being computed.
    // The result is known only once the call returns, hence its place after the array.
    const double result = trace_operations(config, values, [&](const operation_step& s) {
        json operands = json::array({hexadecimal(s.a)});
        // An entering value has one operand and an addition two, so the length of the array tells
        // them apart.
        if (!s.enters) operands.push_back(hexadecimal(s.b));
        doc.element({{"step", ++k},
                     {"depth", s.depth},
                     {"operands", operands},
                     {"sum", hexadecimal(s.sum)},
                     {"error", error_json(s.has_error, s.error)},
                     {"accumulated", error_json(s.has_accumulated, s.accumulated)},
                     {"labels", json(label_list(s.labels))}});
    });
    doc.end_array();
    doc.member("result", number_json(result));
    doc.end();
}

void write_operations_csv(const configuration& config, std::span<const double> values, sink& out) {
    out.write(csv_line(operations_header));
    std::size_t k = 0;
    // The CSV holds operations alone, so the returned result is not used.
    trace_operations(config, values, [&](const operation_step& s) {
        std::vector<std::string> f = operation_cells(++k, s, "nan");
        // "(enters)" is a note for people. The cell is emptied but not removed, so every record
        // still has eight fields.
        if (s.enters) f[3].clear();
        out.write(csv_line(f));
    });
}

namespace {

// "5 steps: the largest error at step 4, adding 130 (4): -0x1.04p+7"
std::string largest_text(const error_summary& s) {
    // s.tree selects the noun and also which member is read below: largest_operation for a tree,
    // largest_step otherwise.
    const std::string noun = s.tree ? "operation" : "step";
    std::string text = std::to_string(s.count) + " " + noun + (s.count == 1 ? "" : "s") + ": ";
    // Steps count from 1, so 0 means that no step has an error to point at.
    if (s.largest == 0) return text + "every one exact";
    text += "the largest error at " + noun + " " + std::to_string(s.largest) + ", ";
    if (s.tree) {
        const operation_step& op = s.largest_operation;
        text += op.enters ? hexadecimal(op.a) + " entering"
                          : hexadecimal(op.a) + " + " + hexadecimal(op.b);
        return text + ": " + hexadecimal(op.error);
    }
    return text + "adding " + added(s.largest_step) + ": " + hexadecimal(s.largest_step.error);
}

json largest_json(const error_summary& s) {
    // This "error" is that of the whole result; the one inside "largest" belongs to a single step.
    json doc = {{"count", s.count},
                {"result", number_json(s.result)},
                {"error", error_json(s.has_total, s.total)}};
    if (s.largest == 0) {
        doc["largest"] = nullptr;
        return doc;
    }
    // "step" is the number of an operation for a tree. The other keys differ too: operands for a
    // tree, position and addend for a step.
    json largest = {{"step", s.largest}};
    if (s.tree) {
        const operation_step& op = s.largest_operation;
        json operands = json::array({hexadecimal(op.a)});
        if (!op.enters) operands.push_back(hexadecimal(op.b));
        largest["operands"] = operands;
        largest["error"] = hexadecimal(op.error);
    } else {
        largest["position"] = s.largest_step.position;
        largest["addend"] = number_json(s.largest_step.addend);
        largest["error"] = hexadecimal(s.largest_step.error);
    }
    doc["largest"] = largest;
    return doc;
}

}  // namespace

void write_error_diff_text(const configuration& a, const configuration& b,
                           std::span<const double> values, sink& out) {
    const error_comparison c = compare_errors(a, b, values);
    out.write("A: " + name_of(a) + "\nB: " + name_of(b) + "\n\n");
    out.write("A, " + largest_text(c.a) + "\n");
    out.write("B, " + largest_text(c.b) + "\n");
    // The accumulated errors are compared only where the two traces go step by step. An empty
    // parted_for_good then means that they agree at the end.
    if (c.stepwise) {
        out.write(c.parted_for_good
                      ? "their accumulated errors never agree again from step " +
                            std::to_string(*c.parted_for_good) + "\n"
                      : std::string("their accumulated errors agree after the last step\n"));
    }
    out.write("A gives " + value_text(c.a.result) + ", an error of " +
              error_text(c.a.has_total, c.a.total) + "\n");
    out.write("B gives " + value_text(c.b.result) + ", an error of " +
              error_text(c.b.has_total, c.b.total) + "\n");
}

void write_error_diff_json(const configuration& a, const configuration& b,
                           std::span<const double> values, sink& out) {
    const error_comparison c = compare_errors(a, b, values);
    json doc = {{"a", name_of(a)},
                {"b", name_of(b)},
                {"a_errors", largest_json(c.a)},
                {"b_errors", largest_json(c.b)}};
    // Two cases stay distinct for scripts: no key when the traces are not compared by steps, null
    // when they are and the errors agree after the last one.
    if (c.stepwise) {
        doc["parted_for_good"] = c.parted_for_good ? json(*c.parted_for_good) : json(nullptr);
    }
    out.write(doc.dump(2) + "\n");
}

void write_diff_text(const configuration& a, const configuration& b, std::span<const double> values,
                     sink& out) {
    const walk w(a, b, values);
    table_layout layout;
    layout.measure(diff_header);
    trace_step x;
    trace_step y;
    {
        // These tracers only measure. Their block ends before the fresh pair is made, which may
        // therefore reuse the names.
        tracer ta(a, values, w.a_order);
        tracer tb(b, values, w.b_order);
        for (std::size_t k = 1; k <= w.shown && ta.next(x) && tb.next(y); ++k)
            layout.measure(diff_cells(ta, x, tb, y, k));
    }
    out.write("A: " + name_of(a) + "\nB: " + name_of(b) + "\n\n");
    out.write(layout.line(diff_header));
    tracer ta(a, values, w.a_order);
    tracer tb(b, values, w.b_order);
    // The test of k stands first, so that neither tracer is advanced past the last step shown.
    // Otherwise x and y would no longer hold the step where the sums part, which is read below.
    for (std::size_t k = 1; k <= w.shown && ta.next(x) && tb.next(y); ++k)
        out.write(layout.line(diff_cells(ta, x, tb, y, k)));
    out.write("\n");
    if (w.first == 0) {
        out.write(
            "the running sums agree at every step: the final rounding alone explains any "
            "difference\n");
    } else {
        // x and y are the steps where the sums part.
        const std::string labels_a = label_text(x.labels);
        const std::string labels_b = label_text(y.labels);
        out.write("first difference at step " + std::to_string(w.first) + "\n");
        // A step without labels is written as "exact", so the line is not left blank.
        out.write("  A: " + (labels_a.empty() ? std::string("exact") : labels_a) + "\n");
        out.write("  B: " + (labels_b.empty() ? std::string("exact") : labels_b) + "\n");
    }
    // The loop may have stopped at the parting. With 5 values and a first of 3, steps 4 and 5 are
    // still to be taken before either result can be written.
    ta.finish();
    tb.finish();
    out.write("A gives " + value_text(ta.result()) + "\nB gives " + value_text(tb.result()) + "\n");
}

void write_diff_json(const configuration& a, const configuration& b, std::span<const double> values,
                     sink& out) {
    const walk w(a, b, values);
    json_writer doc(out);
    doc.member("a", name_of(a));
    doc.member("b", name_of(b));
    doc.begin_array("steps");
    tracer ta(a, values, w.a_order);
    tracer tb(b, values, w.b_order);
    trace_step x;
    trace_step y;
    // Both sides of an element are the same step k, which is why one number serves both calls of
    // step_json.
    for (std::size_t k = 1; k <= w.shown && ta.next(x) && tb.next(y); ++k) {
        doc.element({{"step", k}, {"a", step_json(ta, k, x)}, {"b", step_json(tb, k, y)}});
    }
    doc.end_array();
    // null stands for sums that never part, so that scripts do not take 0 for a step.
    doc.member("first_difference", w.first == 0 ? json(nullptr) : json(w.first));
    ta.finish();
    tb.finish();
    doc.member("a_result", number_json(ta.result()));
    doc.member("b_result", number_json(tb.result()));
    doc.end();
}

}  // namespace probe
