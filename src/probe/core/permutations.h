// Every order of a few values, on one unit: which results some order gives,
// and how many orders give each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

#include "core/configuration.h"

namespace probe {

// The orders of 16 values that people sum (prices, readings) merge into a
// few hundred thousand states and take about a second on each unit; 16! is
// 2.1e13 orders.
inline constexpr std::size_t max_permuted_values = 16;

// Where sums rarely coincide the states do not merge: the search of a unit
// stops once it has made this many, about a second's work.
inline constexpr std::size_t max_order_states = std::size_t{1} << 20;

// The search stopped: by addition `step` (from 1) the orders had reached
// more than its budget of distinct states.
class too_many_states : public std::runtime_error {
public:
    too_many_states(std::size_t at_step, std::size_t reached)
        : std::runtime_error("the orders do not merge"), step(at_step), states(reached) {}
    std::size_t step;
    std::size_t states;
};

struct order_result {
    double value = 0;
    std::uint64_t orders = 0;          // how many orders give it: up to 16!, past 32 bits
    std::vector<std::size_t> example;  // one of them, as input positions from 1
};

struct unit_orders {
    unit_kind unit = unit_kind::xmm;
    std::uint64_t orders = 0;           // n!
    std::vector<order_result> results;  // distinct values, smallest first
};

// Orders that have added the same values and hold the same running sum
// (every bit the unit keeps) have the same future, so the search goes a
// value at a time over such states, each with how many orders reach it and
// the first of them in lexicographic order: the example is the first order
// that gives its result, as a visit of every order in lexicographic order
// would find it. Throws std::length_error for more than
// max_permuted_values values, and too_many_states.
unit_orders every_order(unit_kind unit, std::span<const double> values,
                        std::size_t state_budget = max_order_states);

// every_order on each of every_unit.
std::vector<unit_orders> every_order_on_every_unit(std::span<const double> values);

}  // namespace probe
