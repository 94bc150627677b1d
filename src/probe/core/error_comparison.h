// Two configurations that differ in order or method, compared by their
// errors rather than step by step: where each made its largest error, what
// each ends with, and, for two running sums, the step from which their
// accumulated errors never agree again.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "core/configuration.h"
#include "core/operation_trace.h"
#include "core/trace.h"
#include "core/wide_integer.h"

namespace probe {

struct error_summary {
    bool tree = false;        // operations of a tree method, or steps of a running sum
    std::size_t count = 0;    // of steps or operations
    std::size_t largest = 0;  // the one with the largest error, from 1; 0 when none has one
    trace_step largest_step;  // that step, for a running sum
    operation_step largest_operation;  // or that operation
    double result = 0;
    bool has_total = false;
    wide_integer total;  // result - real sum, exactly
};

struct error_comparison {
    error_summary a;
    error_summary b;
    // Two running sums over the same values: the first step from which
    // their accumulated errors never agree again; none where they agree
    // after the last step. Absent for a tree method.
    bool stepwise = false;
    std::optional<std::size_t> parted_for_good;
};

// Both configurations traceable: tree_traceable or traceable.
error_comparison compare_errors(const configuration& a, const configuration& b,
                                std::span<const double> values);

}  // namespace probe
