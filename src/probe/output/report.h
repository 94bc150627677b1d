// The report of an analysis: a table for people, JSON and CSV for scripts.
#pragma once

#include <string>

#include "core/analysis.h"
#include "input/notes.h"

namespace probe {

// With `colour`, the exact sum and the results equal to it stand out.
std::string text_report(const analysis& a, const input_notes& notes, bool colour = false);
std::string json_report(const analysis& a, const input_notes& notes);
// The rows as CSV records after a header, for pandas and spreadsheets.
std::string csv_report(const analysis& a, const input_notes& notes);

}  // namespace probe
