// Two traces side by side up to where they part, and two configurations'
// errors compared, as text and JSON.
#include "output/answers.h"

#include <bit>
#include <cstdint>

#include "core/orders.h"
#include "output/answer_parts.h"
#include "output/json.h"
#include "output/row_spill.h"
#include "output/text.h"

namespace probe {

using namespace answer_parts;

namespace {

// Each running sum in decimal (its nearest binary64), then both exactly,
// as each unit holds it.
const std::vector<std::string> diff_header = {
    "step", "A adds", "A running sum", "B adds", "B running sum", "A exact sum", "B exact sum"};

// What every walk of a diff shares: each order, arranged once, the first
// step where the sums part, and the steps shown, up to that one or all.
struct walk {
    // The members are initialised in the order they are declared below, and the order matters:
    // b_order takes a's order, seed and finished a_order, first needs both orders, and shown needs
    // first. Of 1000 values whose sums part at step 4, shown is 4; where they never part, first is
    // 0 and shown is 1000.
    walk(const configuration& a, const configuration& b, std::span<const double> values)
        : a_order(a.order, a.seed, values),
          b_order(b.order, b.seed, values, a.order, a.seed, a_order),
          first(first_difference(a, a_order, b, b_order, values)),
          shown(first == 0 ? values.size() : first) {}

    order_positions a_order;
    order_positions b_order;
    // Steps count from 1, which leaves 0 free to mean that the sums never part.
    std::size_t first;
    std::size_t shown;
};

// Fills the seven cells in the order of diff_header, so the two must change together. x and y have
// to be the same step, `number`, of a and b; the tracers are needed just for their units, which
// decide how a held sum is read.
void diff_row(table_row& row, const tracer& a, const trace_step& x, const tracer& b,
              const trace_step& y, std::size_t number) {
    row.clear();
    std::string& text = row.text();
    append_count(text, number);
    row.end_cell();
    append_added(text, x);
    row.end_cell();
    append_shortest(text, x.sum_value);
    row.end_cell();
    // B's cells where they are A's, copied: two sums of one order add the
    // same values, and two that have not parted show the same sums.
    if (y.position == x.position) {
        // Cells count from 0: the step is cell 0, A's addend 1 and A's running sum 2.
        row.repeat(1);
    } else {
        append_added(text, y);
        row.end_cell();
    }
    // Bits are compared, not values: 0.0 == -0.0 though the two print differently, and a NaN would
    // not equal itself though its text is the same.
    if (std::bit_cast<std::uint64_t>(y.sum_value) == std::bit_cast<std::uint64_t>(x.sum_value)) {
        row.repeat(2);
    } else {
        append_shortest(text, y.sum_value);
        row.end_cell();
    }
    // The exact cells are made for each side even where the running sums match, since sums that
    // round to one binary64 may still differ in the bits their units hold.
    append_hexadecimal(text, a.unit(), x.sum);
    row.end_cell();
    append_hexadecimal(text, b.unit(), y.sum);
    row.end_cell();
}

}  // namespace

namespace {

// "5 steps: the largest error at step 4, adding 130, value 4: -0x1.04p+7"
std::string largest_text(const error_summary& s) {
    const std::string noun = s.tree ? "operation" : "step";
    std::string text = std::to_string(s.count) + " " + noun + (s.count == 1 ? "" : "s") + ": ";
    // 0 stands for no error anywhere; largest_step and largest_operation are read only past this
    // return.
    if (s.largest == 0) return text + "every one exact";
    text += "the largest error at " + noun + " " + std::to_string(s.largest) + ", ";
    if (s.tree) {
        // An operand that enters has no partner, so a alone is named; otherwise both sides of the
        // addition are.
        const operation_step& op = s.largest_operation;
        text += op.enters ? shortest_decimal(op.a) + " entering"
                          : shortest_decimal(op.a) + " + " + shortest_decimal(op.b);
        return text + ": " + error_words(true, op.error);
    }
    return text + "adding " + shortest_decimal(s.largest_step.addend) + ", value " +
           std::to_string(s.largest_step.position) + ": " + error_words(true, s.largest_step.error);
}

// Makes the same choices as largest_text. "largest" is null where every step was exact; in a tree
// it holds one or two operands, and otherwise the position and the addend.
json largest_json(const error_summary& s) {
    json doc = {{"count", s.count}, {"result", number_json(s.result)}};
    put_error(doc, "error", s.has_total, s.total);
    if (s.largest == 0) {
        doc["largest"] = nullptr;
        return doc;
    }
    json largest = {{"step", s.largest}};
    if (s.tree) {
        const operation_step& op = s.largest_operation;
        json operands = json::array({hexadecimal(op.a)});
        if (!op.enters) operands.push_back(hexadecimal(op.b));
        largest["operands"] = operands;
        put_error(largest, "error", true, op.error);
    } else {
        largest["position"] = s.largest_step.position;
        largest["addend"] = number_json(s.largest_step.addend);
        put_error(largest, "error", true, s.largest_step.error);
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
    // Only a stepwise comparison has steps to match up. An empty parted_for_good then means that
    // the errors agree at the end, even if they differed on the way.
    if (c.stepwise) {
        out.write(c.parted_for_good
                      ? "their accumulated errors never agree again from step " +
                            std::to_string(*c.parted_for_good) + "\n"
                      : std::string("their accumulated errors agree after the last step\n"));
    }
    out.write("A gives " + value_text(c.a.result) + ", an error of " +
              error_words(c.a.has_total, c.a.total) + "\n");
    out.write("B gives " + value_text(c.b.result) + ", an error of " +
              error_words(c.b.has_total, c.b.total) + "\n");
}

void write_error_diff_json(const configuration& a, const configuration& b,
                           std::span<const double> values, sink& out) {
    const error_comparison c = compare_errors(a, b, values);
    json doc = {{"a", name_of(a)},
                {"b", name_of(b)},
                {"a_errors", largest_json(c.a)},
                {"b_errors", largest_json(c.b)}};
    // Readers can tell three cases apart: no member at all where the comparison is not stepwise,
    // null where the errors agree after the last step, and a step number otherwise.
    if (c.stepwise) {
        doc["parted_for_good"] = c.parted_for_good ? json(*c.parted_for_good) : json(nullptr);
    }
    out.write(doc.dump(2) + "\n");
}

void write_diff_text(const configuration& a, const configuration& b, std::span<const double> values,
                     sink& out) {
    write_diff_text(a, b, values, out, row_spill::default_limit);
}

// A column's width depends on every row, so nothing is written until all are measured. Rows are
// kept while measuring; write_back() then gives the ones kept, and a second walk makes the others.
// With 10 steps shown and 6 taken back, that walk passes over 1 to 6 and writes 7 to 10. With
// kept_bytes 0 every row is made twice.
void write_diff_text(const configuration& a, const configuration& b, std::span<const double> values,
                     sink& out, std::size_t kept_bytes) {
    const walk w(a, b, values);
    table_layout layout;
    // The header is measured too, or a column of short numbers would be narrower than its heading.
    layout.measure(diff_header);
    trace_step x;
    trace_step y;
    table_row row;
    row_spill kept(kept_bytes);
    tracer ta(a, values, w.a_order);
    tracer tb(b, values, w.b_order);
    // Only the step where the sums part needs its errors, for its labels.
    for (std::size_t k = 1; k <= w.shown && ta.next(x, k == w.first) && tb.next(y, k == w.first);
         ++k) {
        diff_row(row, ta, x, tb, y, k);
        layout.measure(row);
        kept.keep(row);
    }
    out.write("A: " + name_of(a) + "\nB: " + name_of(b) + "\n\n");
    out.write(layout.line(diff_header));
    block_writer lines(out);
    const std::size_t written = kept.write_back(layout, lines);
    if (written < w.shown) {
        // The rest again; x and y stay the steps where the sums part.
        tracer again_a(a, values, w.a_order);
        tracer again_b(b, values, w.b_order);
        trace_step p;
        trace_step q;
        for (std::size_t k = 1; k <= w.shown && again_a.next(p, false) && again_b.next(q, false);
             ++k) {
            // A running sum is reached only by adding up to it, so the steps already written are
            // still walked, just not formatted.
            if (k <= written) continue;
            diff_row(row, again_a, p, again_b, q, k);
            layout.append_line(row, lines.text());
            lines.line_done();
        }
    }
    // Up to a block of lines may still be gathered here; without the flush the closing text would
    // come out before them.
    lines.flush();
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
        out.write("  A: " + (labels_a.empty() ? std::string("exact") : labels_a) + "\n");
        out.write("  B: " + (labels_b.empty() ? std::string("exact") : labels_b) + "\n");
    }
    // The walk may have stopped where the sums part, short of the last value, so finish() has to
    // come before result().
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
    // One pass is enough here, as JSON has no columns to measure, and each step goes out as it is
    // made.
    for (std::size_t k = 1; k <= w.shown && ta.next(x) && tb.next(y); ++k) {
        doc.element({{"step", k}, {"a", step_json(ta, k, x)}, {"b", step_json(tb, k, y)}});
    }
    doc.end_array();
    // Both branches are wrapped in json because the conditional needs one type.
    doc.member("first_difference", w.first == 0 ? json(nullptr) : json(w.first));
    ta.finish();
    tb.finish();
    doc.member("a_result", number_json(ta.result()));
    doc.member("b_result", number_json(tb.result()));
    doc.end();
}

}  // namespace probe
