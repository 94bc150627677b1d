// How an analysis sums its rows, decided from the configurations alone
// before any value is added: which rows are copied from another's, which
// share a pass, and from which arrangement of the values each is summed.
// analysis.cpp runs the plan.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core/configuration.h"

namespace probe {

// Rows summed from the values arranged in one order: the given order as
// the values are, each shuffled order from a copy, reversed in place.
struct arranged_pass {
    order_kind order = order_kind::given;
    std::uint64_t seed = 0;  // for shuffled
    // A row of this order and the reversed row that sums alongside it: the
    // array read both ways at once (given order only).
    std::vector<std::array<std::size_t, 2>> both_ways;
    // A kahan row and the neumaier row of its order and unit, in one loop.
    std::vector<std::array<std::size_t, 2>> kahan_neumaier;
    std::vector<std::size_t> alone;
};

// Rows of the sorted orders, summed from the values sorted ascending in
// place, a piece of each order at a time (sorted_orders' order).
struct sorted_pass {
    // Rows of one configuration in all four orders, four running sums at once.
    std::vector<std::array<std::size_t, 4>> fours;
    std::array<std::vector<std::size_t>, 4> alone;
    std::array<bool, 4> made{};  // which orders are made at all
};

struct analysis_plan {
    std::vector<arranged_pass> arranged;  // run in this order, given first
    std::optional<sorted_pass> sorted;    // last: it sorts the values in place
    // Row j takes row k's result: the two give the same bits for these
    // values (same_results.h).
    std::vector<std::pair<std::size_t, std::size_t>> copies;
};

// The plan for these rows, of values whose magnitudes sum to `magnitudes`
// and whose smallest nonzero magnitude is `smallest` (0, not known).
analysis_plan plan_analysis(const std::vector<configuration>& configs, double magnitudes,
                            double smallest = 0);

}  // namespace probe
