// What the values give under each configuration, against their exact sum.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "core/configuration.h"
#include "core/measures.h"

namespace probe {

struct row {
    configuration config;
    double result = 0;
    double bound = 0;         // absolute error bound
    bool past_bound = false;  // |result - exact| beyond bound plus half an ulp
    measures measured;        // against the exact sum
};

struct analysis {
    std::size_t count = 0;
    double exact = 0;
    double magnitudes = 0;
    double smallest = 0;  // the smallest nonzero magnitude; 0 where not known
    std::vector<row> rows;
};

// A configuration's row: its result against the exact sum and the bound,
// measured.
row row_of(const configuration& config, double result, std::size_t count, double magnitudes,
           double exact);

// Sums the values in each configuration. The orders that keep the values'
// places come first, given and reversed read from one array both ways
// where a unit keeps two sums at once (the array is reversed in place only
// for the other reversed rows); then the values are sorted ascending in
// place (the one sort), so that they are held once, and every sorted order
// is made from them a piece at a time: ascending as it is, descending read
// backwards, abs-ascending and abs-descending merged.
// Shuffled orders start from the given one and take a copy. Rows split
// among threads take each sorted order whole, its threads' chunks summed
// side by side: after the pieces the values are reversed in place for
// descending, and sorted again, by magnitude, for the magnitude orders.
// The values are left in an order of its choosing.
// With `threads` above 1 and many values (shared_work.h), two threads share
// the exact sums, the rows of each pass and the sort; every row is still
// summed by one thread, so that every bit of the analysis is the same.
analysis analyse_in_place(std::span<double> values, const std::vector<configuration>& configs,
                          unsigned threads = 1);

// The same on a copy of the values.
analysis analyse(std::span<const double> values, const std::vector<configuration>& configs,
                 unsigned threads = 1);

// The smallest and largest result (NaN when every one is) and how many
// distinct ones there are, bit for bit.
struct spread {
    double smallest = 0;
    double largest = 0;
    std::size_t distinct = 0;
};

spread spread_of(const std::vector<row>& rows);

// Each distinct result, bit for bit, with how many rows give it and the
// first of them; ascending, -0 before 0, NaNs last.
struct result_count {
    double result = 0;
    std::size_t rows = 0;
    const row* first = nullptr;
};

std::vector<result_count> distinct_results(const std::vector<row>& rows);

}  // namespace probe
