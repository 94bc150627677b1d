#include "app/questions.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

#include "app/console.h"
#include "app/values.h"
#include "output/plot.h"

namespace probe::questions {
namespace {

// Colour where standard output is a terminal that can show it, or where
// the person asked for it.
bool colour(const options& opts) {
    const bool wanted = colour_wanted(opts.colour, is_terminal(stdout), std::getenv("NO_COLOR"),
                                      std::getenv("TERM"));
    return wanted && enable_colour(stdout);
}

// The rows a plot draws: those of --config that can be traced, else the
// sums most people meet: a loop on SSE2 and on the 32-bit x87, and NumPy's.
std::vector<configuration> plotted(const std::vector<configuration>& chosen) {
    if (chosen.empty()) {
        constexpr std::array<std::string_view, 3> names = {
            "given/xmm/recursive", "given/x87-64/recursive", "given/xmm/pairwise"};
        std::vector<configuration> drawn(names.size());
        std::transform(names.begin(), names.end(), drawn.begin(), [](std::string_view name) {
            return *sumprobe::parse_configuration(name).config;
        });
        return drawn;
    }
    std::vector<configuration> drawn;
    std::copy_if(chosen.begin(), chosen.end(), std::back_inserter(drawn),
                 [](const configuration& c) {
                     return sumprobe::traceable(c) || sumprobe::tree_traceable(c);
                 });
    return drawn;
}

// The threads asked for, or as many as there are cores.
unsigned threads_of(const options& opts) {
    return opts.threads != 0 ? opts.threads : std::max(1U, std::thread::hardware_concurrency());
}

// The values, all of them held, or the status of why not after saying it.
int read_all(const options& opts, std::vector<double>& values, input_notes& notes) {
    if (const auto error = read_values(opts, values, notes)) return fail(*error);
    if (values.empty()) return fail("no values to sum");
    return 0;
}

}  // namespace

int report(const options& opts, const renderers& out, std::vector<double>& values) {
    input_notes notes;
    const auto configs = opts.configs.empty() ? sumprobe::default_configurations() : opts.configs;
    // A plot walks the values again after the report: they are held.
    if (opts.values.empty() && sumprobe::streams(configs) && !opts.plot) {
        // Rows of the given order alone: the values stream, in constant memory.
        sumprobe::streamed_analysis streamed(configs);
        const auto drain = [&](std::vector<double>& read) {
            streamed.add(read);
            read.clear();
        };
        if (const auto error = read_values(opts, values, notes, drain)) return fail(*error);
        drain(values);
        if (streamed.count() == 0) return fail("no values to sum");
        return write_answer(out.report(streamed.finish(), notes, colour(opts)), "the report");
    }
    if (const int status = read_all(opts, values, notes)) return status;
    // The analysis rearranges the values; the plot needs them as given.
    std::vector<double> given;
    if (opts.plot) given = values;
    std::optional<analysis> done;
    {
        const phase_line busy("sorting and summing " + std::to_string(values.size()) +
                                  " values in " + std::to_string(configs.size()) +
                                  " configurations",
                              values.size() >= long_work_values);
        done = sumprobe::analyse_in_place(values, configs, threads_of(opts));
    }
    // The report, then the picture: both are said where they fail.
    const int status = write_answer(out.report(*done, notes, colour(opts)), "the report");
    if (!opts.plot) return status;
    const std::vector<configuration> drawn = plotted(opts.configs);
    const int plot_status = write_file(*opts.plot, "the plot", [&](sink& file) {
        const phase_line busy("drawing " + std::to_string(drawn.size()) + " sums of " +
                                  std::to_string(given.size()) + " values",
                              given.size() >= long_work_values / 8);
        write_plot_svg(drawn, given, file);
    });
    return status != 0 ? status : plot_status;
}

int match(const options& opts, const renderers& out, std::vector<double>& values) {
    input_notes notes;
    if (const int status = read_all(opts, values, notes)) return status;
    std::vector<match_result> matches;
    {
        const phase_line busy(
            "searching every configuration over " + std::to_string(values.size()) + " values",
            values.size() >= long_work_values / 8);
        matches = sumprobe::match(opts.matches, values, threads_of(opts));
    }
    const bool all_matched = std::all_of(matches.begin(), matches.end(),
                                         [](const match_result& m) { return m.matched(); });
    const int status = write_answer(out.match(matches, opts.all), "the answer");
    return status != 0 ? status : (all_matched ? 0 : not_found_status);
}

int every_order(const options& opts, const renderers& out, std::vector<double>& values) {
    input_notes notes;
    if (const int status = read_all(opts, values, notes)) return status;
    if (values.size() > sumprobe::max_permuted_values) {
        return fail("--order all takes at most " + std::to_string(sumprobe::max_permuted_values) +
                    " values; these are " + std::to_string(values.size()));
    }
    std::vector<unit_orders> units;
    try {
        // 14 values and more take a second or more.
        const phase_line busy(
            "adding " + std::to_string(values.size()) + " values in every order on each unit",
            values.size() >= 14);
        units = sumprobe::every_order(values);
    } catch (const too_many_states& e) {
        return fail("--order all: the orders of these " + std::to_string(values.size()) +
                    " values reach more than " + std::to_string(sumprobe::max_order_states) +
                    " distinct running sums on one unit by addition " + std::to_string(e.step) +
                    ", too many to search; fewer values, or values whose sums coincide more "
                    "often, can be searched");
    }
    return write_answer(out.orders(units, values.size()), "the answer");
}

int arrivals(const options& opts, const renderers& out, std::vector<double>& values) {
    input_notes notes;
    if (const int status = read_all(opts, values, notes)) return status;
    return write_answer(
        out.arrivals(*opts.arrivals, sumprobe::every_arrival(values, *opts.arrivals)),
        "the answer");
}

int trace(const options& opts, const renderers& out, std::vector<double>& values) {
    input_notes notes;
    if (const int status = read_all(opts, values, notes)) return status;
    stdout_sink sink("the trace");
    // Until the first line: --worst looks at every step before it writes.
    phase_line busy("tracing " + std::to_string(values.size()) + " values",
                    values.size() >= long_work_values / 8);
    after_phase traced(sink, busy);
    if (sumprobe::tree_traceable(*opts.trace)) {
        out.operations(*opts.trace, values, traced);
    } else {
        out.trace(*opts.trace, values, traced, opts.worst);
    }
    busy.end();
    return sink.finish();
}

int diff(const options& opts, const renderers& out, std::vector<double>& values) {
    input_notes notes;
    if (const int status = read_all(opts, values, notes)) return status;
    const auto& [a, b] = *opts.diff;
    stdout_sink sink("the diff");
    phase_line busy("comparing two sums of " + std::to_string(values.size()) + " values",
                    values.size() >= long_work_values / 8);
    after_phase compared(sink, busy);
    // The same order and method on two units part at a step; otherwise the
    // steps differ from the first and the errors are compared.
    (sumprobe::same_steps(a, b) ? out.diff : out.error_diff)(a, b, values, compared);
    busy.end();
    return sink.finish();
}

}  // namespace probe::questions
