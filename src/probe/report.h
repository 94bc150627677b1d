// What the values give under each configuration, against their exact sum,
// and the two ways of writing it: a table for people, JSON for scripts.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "configuration.h"
#include "input.h"

namespace probe {

struct row {
    configuration config;
    double result = 0;
    double bound = 0;         // absolute error bound
    bool past_bound = false;  // |result - exact| beyond bound plus half an ulp
};

struct analysis {
    std::size_t count = 0;
    double exact = 0;
    double magnitudes = 0;
    input_notes notes;
    std::vector<row> rows;
};

// Sums the values in each configuration; each order is arranged once.
analysis analyse(std::span<const double> values, const input_notes& notes,
                 const std::vector<configuration>& configs);

std::string text_report(const analysis& a);
std::string json_report(const analysis& a);

}  // namespace probe
