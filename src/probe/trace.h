// A sum one addition at a time: what the unit holds after each step, and
// the exact rounding error of every step.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "configuration.h"

namespace probe {

enum label : unsigned {
    absorbed = 1,      // the addend was lost whole
    partly_lost = 2,   // some of it was lost
    cancellation = 4,  // the sum lost at least half its leading bits to a subtraction
    overflow = 8,
    subnormal = 16,
};

std::string label_text(unsigned labels);
std::vector<std::string> label_list(unsigned labels);

struct trace_step {
    std::size_t position = 0;  // of the addend in the input, from 1
    double addend = 0;
    std::string sum_hex;   // the running sum as the unit holds it
    double sum_value = 0;  // and rounded to binary64, for reading
    std::string error;     // (new sum) - (old sum) - addend, exact, in hex
    unsigned labels = 0;
};

struct trace {
    configuration config;
    std::vector<trace_step> steps;
    // The rounding of the unit's sum to binary64, where it has one.
    std::optional<trace_step> final_rounding;
    double result = 0;
};

// The trace of a recursive configuration; nothing for another method, whose
// additions form no single chain.
std::optional<trace> trace_of(const configuration& config, std::span<const double> values);

// The first step, counting from 1, after which the two running sums differ
// as real numbers; 0 when they never do.
std::size_t first_difference(const configuration& a, const configuration& b,
                             std::span<const double> values);

}  // namespace probe
