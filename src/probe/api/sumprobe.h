// sumprobe's library: what the command line and the Python module call,
// and a C++ program may call too. Values are read from a stream (every form
// the command line reads, with the same notes and errors); everything else
// takes the values as binary64 and gives numbers: the exact sum, each
// configuration's result with its measures, the configurations that give a
// value, what every order gives, and traces as sequences of numeric steps.
// Nothing here writes: output/ renders what these return.
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/analysis.h"
#include "core/configuration.h"
#include "core/error_comparison.h"
#include "core/exact_state.h"
#include "core/exact_sum.h"
#include "core/match.h"
#include "core/measures.h"
#include "core/operation_trace.h"
#include "core/partitioned.h"
#include "core/permutations.h"
#include "core/shared_work.h"
#include "core/streamed.h"
#include "core/tools.h"
#include "core/trace.h"
#include "input/binary_type.h"
#include "input/number_text.h"
#include "input/stream.h"

namespace sumprobe {

// Ways of summing, named ORDER/UNIT/METHOD (given/xmm/recursive).
using probe::configuration;
using probe::name_of;
using probe::parse_configuration;
using probe::parsed_configuration;
using probe::same_steps;
// The rows of a report with none asked for, and every configuration of the
// fixed orders (what --match searches).
using probe::default_configurations;
using probe::every_fixed_configuration;
// The names that make configurations: orders, units, lane counts, the
// compiled loops and the libraries' reductions.
using probe::lane_counts;
using probe::library_table;
using probe::loop_table;
using probe::order_name_list;
using probe::partition_table;
// The tools people sum with, and the row that gives each one's sum.
using probe::tool_table;
using probe::tools_of;
// The units, and each one's facts: its name, its precision.
using probe::facts_of;
using probe::unit_table;

// Reading. The notes count what reading noticed (values rounded on input,
// subnormals, infinities, NaNs, empty fields skipped) and hold the decimal
// sum of the numbers as written.
using probe::binary_type;
using probe::binary_type_named;
using probe::binary_types;
using probe::input_notes;
using probe::input_request;
// --slice: a NumPy index, parsed; the reader picks a .npy array's view by it.
using probe::npy_index;
using probe::parse_npy_index;
using probe::reading_hooks;
using probe::text_format;
using probe::thousands_separators;
using probe::type_name;

// The values of a whole stream as `request` reads it, or why they cannot be
// read (without a file name: the caller knows it). `warning` says where the
// bytes may not be what the request reads them as.
std::optional<std::string> read_stream(std::FILE* stream, const input_request& request,
                                       std::vector<double>& values, input_notes& notes,
                                       std::string& warning, const reading_hooks& hooks = {});

// The same of bytes held in memory, through std::tmpfile, since the readers
// take a stream (on Windows the C runtime makes it in the drive's root).
std::optional<std::string> read_bytes(std::string_view bytes, const input_request& request,
                                      std::vector<double>& values, input_notes& notes,
                                      std::string& warning);

// The values of one text, a command-line argument say, as `request` reads
// text (its format, and NaNs as zero); messages name `place` in place of a
// line.
std::optional<std::string> read_text(std::string_view text, const input_request& request,
                                     std::string place, std::vector<double>& values,
                                     input_notes& notes);

// The correctly rounded sum of the values. The decimal sum of the numbers
// as written, where they were decimal text, is the notes' (notes.decimal).
double exact_sum(std::span<const double> values);

// The same a chunk at a time: add() each chunk, merge() accumulators of
// consecutive chunks (threads', processes', machines'), result() once. An
// accumulator saved as bytes travels between processes; bytes of another
// version or damaged ones are refused with the reason.
using probe::exact_accumulator;
using probe::exact_state_version;
using probe::strided_values;
std::string save_state(const exact_accumulator& sum);
std::optional<exact_accumulator> load_state(std::string_view bytes, std::string& why);

// What one configuration gives: the values arranged in its order and summed
// on its unit by its method.
double sum(std::span<const double> values, const configuration& config);

// Each configuration's result with its measures (analysis.h, measures.h).
using probe::analysis;
using probe::condition_number;
using probe::measures;
using probe::row;
using probe::scaled;
// With `threads` 2, a large analysis is shared between two threads, with the
// same bits; threads_for says how many it uses.
using probe::threads_for;
analysis analyse(std::span<const double> values, const std::vector<configuration>& configs,
                 unsigned threads = 1);
// The same, the values left in an order of its choosing: no copy is made.
analysis analyse_in_place(std::span<double> values, const std::vector<configuration>& configs,
                          unsigned threads = 1);

// Rows of the given order alone are summed as values arrive: add() them a
// piece at a time, then finish().
using probe::streamed_analysis;
bool streams(const std::vector<configuration>& configs);

// Which configurations give a value, and with at most
// max_matched_permuted_values values, how many orders on each unit do.
using probe::match_result;
using probe::match_target;
using probe::max_matched_permuted_values;
std::vector<match_result> match(std::span<const match_target> targets,
                                std::span<const double> values, unsigned threads = 1);
// A value asked about, from its text: the binary64 it reads as and, where
// its digits are too few to name one, how it was printed. Without one,
// `why` says what the text is instead ("is not a number").
std::optional<match_target> match_target_of(std::string_view text, std::string& why);

// What every order of at most max_permuted_values values gives on each
// unit; throws too_many_states when their running sums are too many.
using probe::max_order_states;
using probe::max_permuted_values;
using probe::too_many_states;
using probe::unit_orders;
std::vector<unit_orders> every_order(std::span<const double> values);

// What a partitioned configuration (openmp:T, T at most
// max_arrival_threads) gives over every order in which its threads arrive.
using probe::arrival_result;
using probe::arrivals;
using probe::max_arrival_threads;
using probe::max_threads;
arrivals every_arrival(std::span<const double> values, const configuration& config);

// Traces. A recursive configuration is one chain of additions: a tracer
// gives its steps one at a time, with each step's exact error, and
// first_difference the step where two such chains' running sums part. Pairwise,
// lanes:K and the compiled loops are traced one rounding operation at a
// time (operation_trace.h). Two configurations' errors are compared step by
// step (error_comparison.h).
using probe::compare_errors;
using probe::error_comparison;
using probe::error_summary;
using probe::first_difference;
using probe::operation_step;
using probe::trace_operations;
using probe::trace_step;
using probe::traceable;
using probe::tracer;
using probe::tree_traceable;

}  // namespace sumprobe
