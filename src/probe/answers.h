// The answers beyond the report, as text for people and as JSON for scripts:
// which configurations give a value, what every order gives, a trace, and
// where two traces part.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "match.h"
#include "permutations.h"
#include "trace.h"

namespace probe {

std::string match_text(const std::vector<match_result>& matches);
std::string match_json(const std::vector<match_result>& matches);

std::string orders_text(const std::vector<unit_orders>& units, std::size_t count);
std::string orders_json(const std::vector<unit_orders>& units, std::size_t count);

std::string trace_text(const trace& t);
std::string trace_json(const trace& t);

// `first` is the first step where the running sums differ, 0 for none.
std::string diff_text(const trace& a, const trace& b, std::size_t first);
std::string diff_json(const trace& a, const trace& b, std::size_t first);

}  // namespace probe
