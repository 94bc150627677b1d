// A trace, one step or one rounding operation a line, as text, JSON and CSV.
#include "output/answers.h"

#include <algorithm>
#include <cstdio>

#include "core/orders.h"
#include "output/answer_parts.h"
#include "output/json.h"
#include "output/row_spill.h"
#include "output/text.h"

namespace probe {

using namespace answer_parts;

namespace {

// "they carry 87.6% of the whole error", or why there is no share; past
// 100%, the other steps' errors took some of theirs back.
std::string share_text(const worst_steps& w) {
    if (!w.share)
        return "their share of the whole error: - (a step has no error, or the whole is 0)";
    char buffer[48];
    // Three significant digits of the percentage: a share of 0.876 gives "87.6%". The buffer has
    // room to spare, since "%.3g" writes at most 10 characters for a finite double, as in
    // "-1.23e+308".
    std::snprintf(buffer, sizeof buffer, "%.3g%%", *w.share * 100);
    std::string text = std::string("they carry ") + buffer + " of the whole error";
    // A share of 1.25 reads "they carry 125% of the whole error, and the other steps' errors take
    // back 25%"; a share of exactly 1 gets no such addition.
    if (*w.share > 1) {
        std::snprintf(buffer, sizeof buffer, "%.3g%%", (*w.share - 1) * 100);
        text += std::string(", and the other steps' errors take back ") + buffer;
    }
    return text;
}

}  // namespace

void write_trace_text(const configuration& config, std::span<const double> values, sink& out,
                      std::size_t worst) {
    write_trace_text(config, values, out, worst, row_spill::default_limit);
}

// With a nonzero worst only the chosen steps become rows, and kept_bytes is not used. Otherwise
// every step is a row and the trace may run twice: a first pass finds the widths and keeps what
// rows it can, a second makes again the rows that were not kept.
void write_trace_text(const configuration& config, std::span<const double> values, sink& out,
                      std::size_t worst, std::size_t kept_bytes) {
    // Built once and handed to each tracer below, so that step k of the second pass is step k of
    // the first.
    const order_positions order(config.order, config.seed, values);
    table_layout layout;
    // The titles count towards the widths too: a column is never narrower than its heading, even
    // with no rows.
    layout.measure(trace_header);
    trace_step step;
    if (worst != 0) {
        tracer t(config, values, order);
        // Nothing in this branch calls t.next(): worst_of is given the tracer, and t.result() is
        // read only after it. The steps come back with their own numbers k, so the rows still say
        // where in the trace they stood.
        const worst_steps w = worst_of(t, worst);
        table_row row;
        // These rows are formatted twice, here for the widths and below for the lines, rather than
        // kept; the table has to be measured whole before its first line is made.
        for (const auto& [k, s] : w.steps) {
            step_row(row, t, k, s);
            layout.measure(row);
        }
        // The heading counts the steps that came back, not the number asked for.
        out.write("trace of " + name_of(config) + ": the " + std::to_string(w.steps.size()) +
                  (w.steps.size() == 1 ? " step" : " steps") + " with the largest errors\n\n");
        std::string lines = layout.line(trace_header);
        for (const auto& [k, s] : w.steps) {
            step_row(row, t, k, s);
            layout.append_line(row, lines);
        }
        out.write(lines);
        // Appended: GCC 12 warns falsely on the chain of operator+ here.
        std::string share(1, '\n');
        share += share_text(w);
        share += '\n';
        out.write(share);
        out.write("result: " + value_text(t.result()) + "\n");
        return;
    }
    // Once to measure the columns, once to write them, the rows kept
    // between the two where they can be, and made again where not.
    table_row row;
    row_spill kept(kept_bytes);
    tracer t(config, values, order);
    std::size_t rows = 0;
    // rows is both the number of steps done and, plus one, the number of the current step: three
    // steps are labelled 1, 2 and 3 and leave rows at 3. With no steps it stays 0 and the second
    // pass is skipped.
    for (; t.next(step); ++rows) {
        step_row(row, t, rows + 1, step);
        // No line may be written before this loop ends, as the last row can still widen a column.
        // Every row is measured, whether or not it is kept.
        layout.measure(row);
        kept.keep(row);
    }

    out.write("trace of " + name_of(config) + "\n\n");
    out.write(layout.line(trace_header));
    block_writer lines(out);
    // The count of rows written back, taken from the start of the trace. The second pass goes on
    // right after them, so the rows kept must be an unbroken run from row 1.
    const std::size_t written = kept.write_back(layout, lines);
    if (written < rows) {
        // The rest again, every step's error made for the accumulated one.
        tracer again(config, values, order);
        for (std::size_t k = 1; again.next(step); ++k) {
            // The test follows next(), so skipped steps are still computed, just not formatted.
            // With 5 rows of which 3 were written back, k = 1 to 3 pass by and rows 4 and 5 are
            // appended.
            if (k <= written) continue;
            step_row(row, again, k, step);
            layout.append_line(row, lines.text());
            lines.line_done();
        }
    }
    // The rows go through the block writer but the closing lines go straight to out, so the block
    // has to be emptied first to keep them in order.
    lines.flush();
    // Asked of the first tracer, which the measuring loop has run to its end whether or not a
    // second one was needed.
    if (const auto last = t.last_rounding()) {
        std::string text = "\nfinal rounding to binary64: " + hexadecimal(last->result) +
                           ", error " + error_words(last->has_error, last->error);
        if (last->labels != 0) text += ", " + label_text(last->labels);
        out.write(text + "\n");
    }
    out.write("result: " + value_text(t.result()) + "\n");
}

// No widths are needed here, so one pass is enough and each step goes to the document as it is
// made. The tracer's final rounding and result are read after the steps, which is why those
// members follow the array.
void write_trace_json(const configuration& config, std::span<const double> values, sink& out,
                      std::size_t worst) {
    json_writer doc(out);
    doc.member("configuration", name_of(config));
    tracer t(config, values);
    trace_step step;
    if (worst != 0) {
        const worst_steps w = worst_of(t, worst);
        doc.begin_array("steps");
        for (const auto& [k, s] : w.steps) doc.element(step_json(t, k, s));
        doc.end_array();
        // The share is the fraction, 0.876 where the text says 87.6%. A missing one becomes the
        // string "nan", since JSON has no such number. The member exists only when the worst steps
        // were asked for.
        doc.member("share", w.share ? measure_json(*w.share) : json("nan"));
    } else {
        doc.begin_array("steps");
        for (std::size_t k = 1; t.next(step); ++k) doc.element(step_json(t, k, step));
        doc.end_array();
    }
    // The member is left out altogether when there is no final rounding, so a reader has to test
    // for it. Its labels, unlike the text's, are written even when there are none.
    if (const auto last = t.last_rounding()) {
        json rounding = {{"result", hexadecimal(last->result)}};
        put_error(rounding, "error", last->has_error, last->error);
        rounding["labels"] = json(label_list(last->labels));
        doc.member("final_rounding", rounding);
    }
    doc.member("result", number_json(t.result()));
    doc.end();
}

// CSV's columns: each running sum and error as a number, for pandas and
// spreadsheets, beside its exact hexadecimal.
const std::vector<std::string> trace_csv_header = {
    "step",  "position",  "addend",      "running_sum",     "running_sum_hex",
    "error", "error_hex", "accumulated", "accumulated_hex", "labels"};

// The records hold steps only: the final rounding and the result, which the text and JSON forms
// give, have no place in these columns.
void write_trace_csv(const configuration& config, std::span<const double> values, sink& out,
                     std::size_t worst) {
    // The order here must match trace_csv_header field for field, ten in all, as nothing ties a
    // value to its title but its position.
    const auto fields = [](const tracer& t, std::size_t k, const trace_step& s) {
        return std::vector<std::string>{std::to_string(k),
                                        std::to_string(s.position),
                                        shortest_decimal(s.addend),
                                        shortest_decimal(s.sum_value),
                                        hexadecimal(t.unit(), s.sum),
                                        error_number(s.has_error, s.error),
                                        error_json(s.has_error, s.error),
                                        error_number(s.has_accumulated, s.accumulated),
                                        error_json(s.has_accumulated, s.accumulated),
                                        label_text(s.labels)};
    };
    out.write(csv_line(trace_csv_header));
    tracer t(config, values);
    if (worst != 0) {
        // steps is named as a data member, so the loop's range keeps a temporary worst_steps alive
        // until the loop ends. An accessor returning a reference into it would not do so before
        // C++23.
        for (const auto& [k, s] : worst_of(t, worst).steps) out.write(csv_line(fields(t, k, s)));
        return;
    }
    trace_step step;
    for (std::size_t k = 1; t.next(step); ++k) out.write(csv_line(fields(t, k, step)));
}

namespace {

// An operation's row: its step, operands (one where a value enters), sum,
// error, accumulated error and labels in decimal, then the sum and the
// errors exactly.
void operation_row(table_row& row, std::size_t number, const operation_step& s) {
    // The row is reused for each operation, so the last one's cells have to go first. From here on
    // each cell is text appended and then closed by end_cell(); a missed call would join two cells
    // and shift the rest.
    row.clear();
    std::string& text = row.text();
    append_count(text, number);
    row.end_cell();
    append_count(text, static_cast<std::size_t>(s.depth));
    row.end_cell();
    append_shortest(text, s.a);
    row.end_cell();
    // An entering value has one operand, so b is not read; the cell is still filled, to keep the
    // later columns in place.
    if (s.enters) {
        text += "(enters)";
    } else {
        append_shortest(text, s.b);
    }
    row.end_cell();
    append_shortest(text, s.sum);
    row.end_cell();
    // The five cells above leave six of operations_header's eleven to append_error_cells. The
    // callback supplies the exact sum, which stands between the labels and the exact errors.
    append_error_cells(row, s.has_error, s.error, s.has_accumulated, s.accumulated, s.labels,
                       [&](std::string& out) { append_hexadecimal(out, s.sum); });
}

const std::vector<std::string> operations_header = {"step",
                                                    "depth",
                                                    "a",
                                                    "b",
                                                    "sum",
                                                    "error",
                                                    "accumulated",
                                                    "labels",
                                                    "exact sum",
                                                    "exact error",
                                                    "exact accumulated"};

}  // namespace

void write_operations_text(const configuration& config, std::span<const double> values, sink& out) {
    write_operations_text(config, values, out, row_spill::default_limit);
}

void write_operations_text(const configuration& config, std::span<const double> values, sink& out,
                           std::size_t kept_bytes) {
    // Once to measure the columns, once to write them, the rows kept
    // between the two where they can be, and made again where not.
    table_layout layout;
    layout.measure(operations_header);
    table_row row;
    row_spill kept(kept_bytes);
    std::size_t count = 0;
    // trace_operations drives the loop, calling the lambda once per operation and returning the
    // result at the end. The count is raised before the row is made, so numbering starts at 1.
    const double result = trace_operations(config, values, [&](const operation_step& s) {
        operation_row(row, ++count, s);
        layout.measure(row);
        kept.keep(row);
    });
    // The heading states the count, known only once the first pass is over.
    out.write("trace of " + name_of(config) + ": " + std::to_string(count) +
              (count == 1 ? " rounding operation" : " rounding operations") +
              ", in the order the method makes them\n\n");
    out.write(layout.line(operations_header));
    block_writer lines(out);
    const std::size_t written = kept.write_back(layout, lines);
    if (written < count) {
        std::size_t k = 0;
        trace_operations(config, values, [&](const operation_step& s) {
            // This return leaves the lambda, not the trace: the operation is passed over and the
            // next call follows. With 5 operations and 2 written back, calls 1 and 2 end here and
            // 3 to 5 are written. The result of this second run is dropped for the first one's.
            if (++k <= written) return;
            operation_row(row, k, s);
            layout.append_line(row, lines.text());
            lines.line_done();
        });
    }
    lines.flush();
    out.write("result: " + value_text(result) + "\n");
}

void write_operations_json(const configuration& config, std::span<const double> values, sink& out) {
    json_writer doc(out);
    doc.member("configuration", name_of(config));
    doc.begin_array("operations");
    std::size_t k = 0;
    const double result = trace_operations(config, values, [&](const operation_step& s) {
        // An array even with a single operand, so that readers find one shape for entering values
        // and additions alike.
        json operands = json::array({hexadecimal(s.a)});
        if (!s.enters) operands.push_back(hexadecimal(s.b));
        json operation = {
            {"step", ++k}, {"depth", s.depth}, {"operands", operands}, {"sum", hexadecimal(s.sum)}};
        put_error(operation, "error", s.has_error, s.error);
        put_error(operation, "accumulated", s.has_accumulated, s.accumulated);
        operation["labels"] = json(label_list(s.labels));
        doc.element(operation);
    });
    doc.end_array();
    doc.member("result", number_json(result));
    doc.end();
}

void write_operations_csv(const configuration& config, std::span<const double> values, sink& out) {
    // Each number beside its exact hexadecimal, as the trace's CSV has them.
    out.write(csv_line({"step", "depth", "a", "a_hex", "b", "b_hex", "sum", "sum_hex", "error",
                        "error_hex", "accumulated", "accumulated_hex", "labels"}));
    std::size_t k = 0;
    trace_operations(config, values, [&](const operation_step& s) {
        // For an entering value b and b_hex are empty fields rather than absent ones, so every
        // record keeps the header's 13 fields.
        out.write(csv_line({std::to_string(++k), std::to_string(s.depth), shortest_decimal(s.a),
                            hexadecimal(s.a), s.enters ? std::string() : shortest_decimal(s.b),
                            s.enters ? std::string() : hexadecimal(s.b), shortest_decimal(s.sum),
                            hexadecimal(s.sum), error_number(s.has_error, s.error),
                            error_json(s.has_error, s.error),
                            error_number(s.has_accumulated, s.accumulated),
                            error_json(s.has_accumulated, s.accumulated), label_text(s.labels)}));
    });
}

}  // namespace probe
