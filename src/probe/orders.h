// The orders in which a configuration adds the values.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "configuration.h"

namespace probe {

// Writes `values` to `out` (of the same size) in the given order.
//  - ascending and descending follow IEEE 754's total order (-NaN < -inf <
//    ... < -0 < +0 < ... < +inf < +NaN); descending is ascending reversed.
//  - abs-ascending orders by magnitude, a negative value before a positive
//    one of the same magnitude; abs-descending is abs-ascending reversed.
//  - shuffled:SEED is a Fisher-Yates shuffle driven by SplitMix64 from SEED,
//    the same on every platform.
void arrange(order_kind order, std::uint64_t seed, std::span<const double> values,
             std::span<double> out);

// The same order as positions in `values`, from 0.
std::vector<std::size_t> positions_in_order(order_kind order, std::uint64_t seed,
                                            std::span<const double> values);

}  // namespace probe
