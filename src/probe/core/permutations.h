// Every order of a few values, on one unit: which results some order gives,
// and how many orders give each.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "configuration.h"

namespace probe {

// 10! = 3,628,800 orders; the next count would take ten times as long.
inline constexpr std::size_t max_permuted_values = 10;

struct order_result {
    double value = 0;
    std::size_t orders = 0;            // how many orders give it
    std::vector<std::size_t> example;  // one of them, as input positions from 1
};

struct unit_orders {
    unit_kind unit = unit_kind::xmm;
    std::size_t orders = 0;             // n!
    std::vector<order_result> results;  // distinct values, smallest first
};

// Visits every order depth first, so that orders sharing a prefix share its
// additions: one addition a visited node, about e * n! in all.
// Throws std::length_error for more than max_permuted_values values.
unit_orders every_order(unit_kind unit, std::span<const double> values);

// every_order on each of every_unit.
std::vector<unit_orders> every_order_on_every_unit(std::span<const double> values);

}  // namespace probe
