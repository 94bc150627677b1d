// The report of an analysis, two ways: a table for people, JSON for scripts.
#pragma once

#include <string>

#include "analysis.h"
#include "input.h"

namespace probe {

std::string text_report(const analysis& a, const input_notes& notes);
std::string json_report(const analysis& a, const input_notes& notes);

}  // namespace probe
