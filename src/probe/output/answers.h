// The answers beyond the report, as text for people and as JSON for scripts:
// which configurations give a value, what every order gives, a trace, and
// where two traces part.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "core/error_comparison.h"
#include "core/match.h"
#include "core/operation_trace.h"
#include "core/partitioned.h"
#include "core/permutations.h"
#include "core/trace.h"
#include "output/sink.h"

namespace probe {

// A screen's worth of each answer, unless `all`; JSON holds everything.
std::string match_text(const std::vector<match_result>& matches, bool all);
std::string match_json(const std::vector<match_result>& matches, bool all);

std::string orders_text(const std::vector<unit_orders>& units, std::size_t count);
std::string orders_json(const std::vector<unit_orders>& units, std::size_t count);

std::string arrivals_text(const configuration& config, const arrivals& found);
std::string arrivals_json(const configuration& config, const arrivals& found);

// A trace of a traceable configuration, and two traces up to the first
// step where they part; written as they are made, in constant memory. With
// `worst`, only that many steps, those with the largest errors.
void write_trace_text(const configuration& config, std::span<const double> values, sink& out,
                      std::size_t worst = 0);
void write_trace_json(const configuration& config, std::span<const double> values, sink& out,
                      std::size_t worst = 0);
// The text ones keep at most `kept_bytes` of rows between measuring the
// columns and writing them (row_spill.h); past that, or with 0, they make
// the rows again. The answer is the same.
void write_trace_text(const configuration& config, std::span<const double> values, sink& out,
                      std::size_t worst, std::size_t kept_bytes);
// A tree method's trace (operation_trace.h): every rounding operation, as
// text, JSON or CSV; the text's rows kept as a trace's are.
void write_operations_text(const configuration& config, std::span<const double> values, sink& out);
void write_operations_text(const configuration& config, std::span<const double> values, sink& out,
                           std::size_t kept_bytes);
void write_operations_json(const configuration& config, std::span<const double> values, sink& out);
void write_operations_csv(const configuration& config, std::span<const double> values, sink& out);
// Two configurations of different orders or methods, by their errors
// (error_comparison.h).
void write_error_diff_text(const configuration& a, const configuration& b,
                           std::span<const double> values, sink& out);
void write_error_diff_json(const configuration& a, const configuration& b,
                           std::span<const double> values, sink& out);
// One CSV record a step, after a header.
void write_trace_csv(const configuration& config, std::span<const double> values, sink& out,
                     std::size_t worst = 0);
void write_diff_text(const configuration& a, const configuration& b, std::span<const double> values,
                     sink& out);
void write_diff_text(const configuration& a, const configuration& b, std::span<const double> values,
                     sink& out, std::size_t kept_bytes);
void write_diff_json(const configuration& a, const configuration& b, std::span<const double> values,
                     sink& out);

}  // namespace probe
