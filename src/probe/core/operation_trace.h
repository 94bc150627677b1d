// A method that adds in a tree (pairwise, lanes:K, the compiled loops), one
// rounding operation at a time, in the order the method makes them: each
// addition of two partial sums, and on the binary32 units each value
// rounded as it enters. Every value and partial sum flows into one
// operation only, so the exact errors of all the operations add up to the
// result minus the real sum of the values.
#pragma once

#include <functional>
#include <span>

#include "core/configuration.h"
#include "core/trace.h"
#include "core/wide_integer.h"

namespace probe {

struct operation_step {
    bool enters = false;  // a value rounded to the unit's format: `a` alone
    double a = 0;         // the operands, widened exactly
    double b = 0;
    double sum = 0;  // the operation's result, widened exactly
    int depth = 0;   // in the tree: 0 for a value entering, 1 for a sum of two values
    bool has_error = false;
    wide_integer error;  // sum - a - b (or sum - a), exactly
    bool has_accumulated = false;
    wide_integer accumulated;  // every error up to this one
    unsigned labels = 0;       // as a trace's steps have them
};

// Whether the configuration's method adds in a tree on an SSE unit.
bool tree_traceable(const configuration& config);

// Sums the values in the configuration's order with its method, calling
// `each` for every rounding operation as it is made; returns the result.
double trace_operations(const configuration& config, std::span<const double> values,
                        const std::function<void(const operation_step&)>& each);

}  // namespace probe
