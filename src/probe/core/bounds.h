// How far each configuration's result may lie from the real sum: the
// classical error bounds (Higham, Accuracy and Stability of Numerical
// Algorithms, ch. 4), with the unit roundoff of the unit's additions.
#pragma once

#include <cstddef>

#include "core/configuration.h"

namespace probe {

// An absolute bound on |result - real sum| for `count` values whose exact
// sum of magnitudes is `magnitudes` and whose exact sum is `exact`, as long
// as no partial sum overflows. Rounded upward, never below the true bound.
double error_bound(const configuration& config, std::size_t count, double magnitudes, double exact);

// The longest chain of roundings that any element passes through in NumPy's
// pairwise sum of `count` elements, not counting the exact first addition
// to +0.
std::size_t pairwise_depth(std::size_t count);

}  // namespace probe
