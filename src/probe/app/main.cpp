// sumprobe: what each order, arithmetic unit and summation method makes of a
// person's own values, against their exact sum.
#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/interrupt.h"
#include "app/options.h"
#include "common/quoted.h"
#include "core/configuration.h"
#include "core/streamed.h"
#include "input/binary_stream.h"
#include "input/input.h"
#include "input/source.h"
#include "input/terminal.h"
#include "output/answers.h"
#include "output/progress.h"
#include "output/report.h"
#include "output/sink.h"

namespace {

constexpr int usage_status = 2;

// The help, with the units, lane counts and compiled loops as their tables
// name them.
std::string help_text() {
    std::string units;
    for (const probe::unit_facts& unit : probe::unit_table) {
        units += ' ';
        units += unit.name;
    }
    std::string lanes;
    for (const unsigned k : probe::lane_counts) {
        if (!lanes.empty()) lanes += ", ";
        lanes += std::to_string(k);
    }
    // Wrapped to 80 columns under the methods.
    std::string loops = "         loops as compilers vectorise them (xmm, xmm-ftz):";
    std::size_t line_start = 0;
    for (const probe::loop_facts& loop : probe::loop_table) {
        if (loops.size() - line_start + 1 + loop.name.size() > 80) {
            loops += "\n        ";
            line_start = loops.size() - 8;
        }
        loops += ' ';
        loops += loop.name;
    }
    // Built by appending: GCC 12 warns falsely on chains of operator+ here.
    std::string text =
        "Usage: sumprobe [OPTION]... [VALUE]...\n"
        "Sums binary64 values in several orders, on several arithmetic units and by\n"
        "several methods, and compares each result with the exact sum.\n"
        "\n"
        "Values come from the arguments, or from standard input when there are none:\n"
        "decimal or hexadecimal (0x1.8p+3) numbers, inf and nan, separated by\n"
        "whitespace or commas. Text that could mean something else (1,5 or 1,234 or\n"
        "lines of a table) is refused, with what to pass instead.\n"
        "\n"
        "  -f, --file FILE    read the values from FILE ('-' is standard input)\n"
        "      --binary[=TYPE]\n"
        "                     read binary values as numpy's tofile writes them, of TYPE\n"
        "                     f64 (the default), f32, f64be or f32be; a .npy file is\n"
        "                     read by its header, with or without --binary\n"
        "      --column N|NAME\n"
        "                     sum one column of a delimited table (CSV: quotes; lines\n"
        "                     end in LF, CRLF or CR), counted from 1 or named by the\n"
        "                     header line\n"
        "      --header       the first line names the columns (implied by a NAME)\n"
        "      --delimiter C  the character between fields; else the first line's most\n"
        "                     frequent of comma, semicolon and tab\n"
        "      --decimal-comma\n"
        "                     read 1,5 as 1.5; semicolons, tabs and spaces separate values\n"
        "      --all-fields   sum every field of lines of delimited fields (a table)\n"
        "      --skip-empty   pass over empty fields (1,,3) rather than refuse them\n"
        "      --config LIST  the rows, as ORDER/UNIT/METHOD names separated by commas\n"
        "      --json         write the report, or the answer below, as JSON\n"
        "      --csv          write the report, or a trace, as CSV\n"
        "      --match VALUE  list every configuration that gives VALUE (repeatable); with\n"
        "                     at most 10 values every order of them is searched too.\n"
        "                     A VALUE of fewer than 17 digits (2349905.031000, 2.35e+06)\n"
        "                     also matches results that print as it\n"
        "      --order all    every order of at most 16 values, on each unit\n"
        "      --trace CONFIG the sum one addition a line, with each step's exact error\n"
        "                     and the error accumulated up to it\n"
        "      --worst K      with --trace, the K steps with the largest errors\n"
        "      --diff A B     two traces up to the first step where they part; of two\n"
        "                     orders or methods, where each made its largest error\n"
        "  -h, --help         show this help and exit\n"
        "      --version      show the version and exit\n"
        "\n"
        "Orders:  given reversed ascending descending abs-ascending abs-descending\n"
        "         shuffled:SEED\n"
        "Units:  ";
    text += units;
    text += "\nMethods: recursive pairwise kahan neumaier lanes:K (K = ";
    text += lanes;
    text += ");\n";
    text += loops;
    text +=
        "\n"
        "         the x87 units take recursive only\n"
        "\n"
        "Which row is my build: numpy.sum given/xmm/pairwise (float32 arrays\n"
        "given/float/pairwise); Python sum to 3.11 given/xmm/recursive, from 3.12\n"
        "given/xmm/neumaier; math.fsum the exact sum; x86-64 loops given/xmm/recursive;\n"
        "gcc -m32 -O2 given/x87-64/recursive, with -std=c11 or -O0\n"
        "given/x87-64-spill/recursive; gcc -O3 -ffast-math given/xmm-ftz/gcc-sse2\n"
        "(-mavx2 gcc-avx2, -mavx512f gcc-avx512; clang: clang-sse2, clang-avx2,\n"
        "clang-avx512). sumprobe(1) has the table.\n"
        "\n"
        "Exit status: 0 after a report; 1 when --match found no configuration for a\n"
        "value; 2 for bad input, a bad command line, or output that could not be\n"
        "written.\n"
        "See sumprobe(1) for the report and the default rows.\n";
    return text;
}

// --match found nothing for some value, as grep finds no line.
constexpr int not_found_status = 1;

int fail(const std::string& message) {
    std::fprintf(stderr, "sumprobe: %s\n", message.c_str());
    return usage_status;
}

// Standard output, written as the answer is made.
class stdout_sink : public probe::sink {
public:
    void write(std::string_view text) override {
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() && error_ == 0)
            error_ = errno;
    }
    // 0 once everything is written, or the status after saying why not.
    int finish() {
        if (std::fflush(stdout) != 0 && error_ == 0) error_ = errno;
        if (error_ != 0)
            return fail(std::string("cannot write the report: ") + std::strerror(error_));
        return 0;
    }

private:
    int error_ = 0;
};

int write(const std::string& text) {
    stdout_sink out;
    out.write(text);
    return out.finish();
}

std::optional<std::string> read_arguments(const probe::options& opts, std::vector<double>& values,
                                          probe::input_notes& notes) {
    const auto& args = opts.values;
    for (std::size_t i = 0; i < args.size(); ++i) {
        probe::text_reader reader(values, notes, opts.input.format,
                                  "argument " + std::to_string(i + 1));
        if (!reader.feed(args[i]) || !reader.finish()) return reader.error();
    }
    return std::nullopt;
}

// A file this large, held whole, is said to be held.
constexpr long long large_file = 256LL << 20;
// A file this large is read with progress on a terminal.
constexpr long long progress_file = 100'000'000;

// The progress line on standard error, at most four times a second, and
// taken off the terminal again when reading ends.
class progress_meter {
public:
    explicit progress_meter(std::uint64_t total) : total_(total) { show(0); }
    ~progress_meter() {
        std::fprintf(stderr, "\r%*s\r", static_cast<int>(width_), "");
        probe::clear_on_interrupt(0);
    }
    progress_meter(const progress_meter&) = delete;
    progress_meter& operator=(const progress_meter&) = delete;

    void update(std::size_t bytes) {
        const auto now = std::chrono::steady_clock::now();
        if (now - shown_ >= std::chrono::milliseconds(250)) show(bytes);
    }

private:
    void show(std::size_t bytes) {
        shown_ = std::chrono::steady_clock::now();
        const std::chrono::duration<double> seconds = shown_ - start_;
        const std::string line =
            "sumprobe: " + probe::progress_text(bytes, total_, seconds.count());
        width_ = std::max(width_, line.size());
        probe::clear_on_interrupt(width_);
        std::fprintf(stderr, "\r%-*s", static_cast<int>(width_), line.c_str());
        std::fflush(stderr);
    }

    std::uint64_t total_;
    std::size_t width_ = 0;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point shown_;
};

std::optional<std::string> read_stream(const probe::options& opts, std::vector<double>& values,
                                       probe::input_notes& notes,
                                       std::function<void(std::vector<double>&)> drain = {}) {
    const bool from_stdin = !opts.file || *opts.file == "-";
    std::error_code status_error;
    const auto status = from_stdin ? std::filesystem::file_status{}
                                   : std::filesystem::status(*opts.file, status_error);
    if (std::filesystem::is_directory(status))
        return "cannot read " + probe::quoted(*opts.file, probe::longest_name) +
               ": it is a directory";
    std::FILE* stream = from_stdin ? stdin : std::fopen(opts.file->c_str(), "rb");
    if (stream == nullptr)
        return "cannot open " + probe::quoted(*opts.file, probe::longest_name) + ": " +
               std::strerror(errno);
    // A terminal waiting for values says so, rather than waiting in silence.
    if (from_stdin && probe::is_terminal(stream)) {
        std::fprintf(
            stderr,
            "sumprobe: reading values from the terminal; end them with %s (--help for more)\n",
            std::string(probe::end_of_input_keys()).c_str());
    } else if (from_stdin) {
        // Bytes as they are, for binary and .npy input; text reads CR as a blank.
        probe::use_binary_mode(stream);
    }
    probe::reading_hooks hooks;
    hooks.drain = std::move(drain);
    // The size of a file, not of a device or a pipe, which have none to tell.
    long long size = 0;
    if (std::filesystem::is_regular_file(status)) {
        const auto bytes = std::filesystem::file_size(*opts.file, status_error);
        if (!status_error) size = static_cast<long long>(bytes);
    }
    if (!hooks.drain && size > large_file) {
        std::fprintf(stderr,
                     "sumprobe: holding the %lld MB of %s in memory for the orders that "
                     "rearrange values; rows of the given order alone (--config given/...) "
                     "stream instead\n",
                     size >> 20, probe::quoted(*opts.file, probe::longest_name).c_str());
    }
    std::optional<progress_meter> meter;
    if (size > progress_file && probe::is_terminal(stderr)) {
        meter.emplace(static_cast<std::uint64_t>(size));
        hooks.progress = [&meter](std::size_t bytes) { meter->update(bytes); };
    }
    std::string warning;
    auto error = probe::read_input(stream, opts.input, values, notes, warning, hooks);
    meter.reset();
    const std::string name =
        from_stdin ? std::string("standard input") : probe::quoted(*opts.file, probe::longest_name);
    if (!warning.empty())
        std::fprintf(stderr, "sumprobe: %s: warning: %s\n", name.c_str(), warning.c_str());
    if (!from_stdin) std::fclose(stream);
    if (error) *error = name + ": " + *error;
    return error;
}

std::string report_in_format(const probe::options& opts, const probe::analysis& result,
                             const probe::input_notes& notes) {
    if (opts.json) return probe::json_report(result, notes);
    if (opts.csv) return probe::csv_report(result, notes);
    return probe::text_report(result, notes);
}

// Reads the values and writes the answer that the options ask for.
int answer(const probe::options& opts, std::vector<double>& values) {
    probe::input_notes notes;
    const auto configs = opts.configs.empty() ? probe::default_configurations() : opts.configs;
    const bool report = opts.matches.empty() && !opts.every_order && !opts.trace && !opts.diff;
    if (report && opts.values.empty() && probe::keeps_given_order(configs)) {
        // Rows of the given order alone: the values stream, in constant memory.
        probe::streamed_analysis streamed(configs);
        const auto drain = [&](std::vector<double>& read) {
            streamed.add(read);
            read.clear();
        };
        if (const auto error = read_stream(opts, values, notes, drain)) return fail(*error);
        drain(values);
        if (streamed.count() == 0) return fail("no values to sum");
        const probe::analysis result = streamed.finish();
        return write(report_in_format(opts, result, notes));
    }
    const auto error = opts.values.empty() ? read_stream(opts, values, notes)
                                           : read_arguments(opts, values, notes);
    if (error) return fail(*error);
    if (values.empty()) return fail("no values to sum");

    if (!opts.matches.empty()) {
        const auto matches = probe::match_values(opts.matches, values);
        const bool all_matched =
            std::all_of(matches.begin(), matches.end(),
                        [](const probe::match_result& m) { return m.matched(); });
        const int status =
            write(opts.json ? probe::match_json(matches) : probe::match_text(matches));
        return status != 0 ? status : (all_matched ? 0 : not_found_status);
    }
    if (opts.every_order) {
        if (values.size() > probe::max_permuted_values) {
            return fail("--order all takes at most " + std::to_string(probe::max_permuted_values) +
                        " values; these are " + std::to_string(values.size()));
        }
        std::vector<probe::unit_orders> units;
        try {
            units = probe::every_order_on_every_unit(values);
        } catch (const probe::too_many_states& e) {
            return fail("--order all: the orders of these " + std::to_string(values.size()) +
                        " values reach more than " + std::to_string(probe::max_order_states) +
                        " distinct running sums on one unit by addition " + std::to_string(e.step) +
                        ", too many to search; fewer values, or values whose sums coincide more "
                        "often, can be searched");
        }
        return write(opts.json ? probe::orders_json(units, values.size())
                               : probe::orders_text(units, values.size()));
    }
    if (opts.trace || opts.diff) {
        const auto traced = [&](const probe::configuration& config) {
            if (probe::traceable(config)) return true;
            fail("a trace follows one running sum: " + probe::name_of(config) +
                 " is not a recursive configuration");
            return false;
        };
        stdout_sink out;
        if (opts.trace && probe::tree_traceable(*opts.trace)) {
            if (opts.worst != 0)
                return fail("--worst chooses among the steps of a recursive configuration");
            const auto write_operations = opts.json  ? probe::write_operations_json
                                          : opts.csv ? probe::write_operations_csv
                                                     : probe::write_operations_text;
            write_operations(*opts.trace, values, out);
            return out.finish();
        }
        if (opts.trace) {
            if (!probe::traceable(*opts.trace)) {
                return fail(probe::name_of(*opts.trace) +
                            " cannot be traced: Kahan's and Neumaier's corrections feed their "
                            "operands to more than one operation; recursive, pairwise, lanes:K "
                            "and the compiled loops can");
            }
            const auto write_trace = opts.json  ? probe::write_trace_json
                                     : opts.csv ? probe::write_trace_csv
                                                : probe::write_trace_text;
            write_trace(*opts.trace, values, out, opts.worst);
            return out.finish();
        }
        const auto& [a, b] = *opts.diff;
        // The same order and method on two units part at a step; otherwise
        // the steps differ from the first and the errors are compared.
        const bool same_steps = a.order == b.order && a.seed == b.seed && a.method == b.method &&
                                a.lanes == b.lanes && a.loop == b.loop;
        if (same_steps) {
            if (!traced(a) || !traced(b)) return usage_status;
            (opts.json ? probe::write_diff_json : probe::write_diff_text)(a, b, values, out);
            return out.finish();
        }
        const std::array<probe::configuration, 2> both = {a, b};
        const auto* untraced =
            std::find_if(both.begin(), both.end(), [](const probe::configuration& c) {
                return !probe::traceable(c) && !probe::tree_traceable(c);
            });
        if (untraced != both.end()) {
            return fail(probe::name_of(*untraced) +
                        " cannot be traced: Kahan's and Neumaier's corrections feed their "
                        "operands to more than one operation");
        }
        (opts.json ? probe::write_error_diff_json : probe::write_error_diff_text)(a, b, values,
                                                                                  out);
        return out.finish();
    }

    const probe::analysis result = probe::analyse_in_place(values, configs);
    return write(report_in_format(opts, result, notes));
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const probe::parsed_options parsed = probe::parse_options(args);
    if (!parsed.opts) return fail(parsed.error + " (see sumprobe --help)");
    const probe::options& opts = *parsed.opts;
    if (opts.help) {
        return write(help_text());
    }
    if (opts.version) {
        std::string version = "sumprobe ";
        version += SUMPROBE_VERSION;
        return write(version + "\n");
    }

    // CSV's records end in CRLF as written; a text-mode stream would double the CR.
    if (opts.csv) probe::use_binary_mode(stdout);
    std::vector<double> values;
    try {
        return answer(opts, values);
    } catch (const std::bad_alloc&) {
        // Held values that outgrow memory end in a message, not an abort.
        const std::size_t held = values.size();
        values.clear();
        values.shrink_to_fit();
        return fail("out of memory holding " + std::to_string(held) +
                    " values; sum the file in parts, or where more memory is free");
    }
}
