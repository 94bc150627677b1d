// What the values give under each configuration, against their exact sum.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "configuration.h"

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
    std::vector<row> rows;
};

// Sums the values in each configuration; each order is arranged once.
analysis analyse(std::span<const double> values, const std::vector<configuration>& configs);

// The smallest and largest result (NaN when every one is) and how many
// distinct ones there are, bit for bit.
struct spread {
    double smallest = 0;
    double largest = 0;
    std::size_t distinct = 0;
};

spread spread_of(const std::vector<row>& rows);

}  // namespace probe
