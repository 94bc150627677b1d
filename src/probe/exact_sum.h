// The exact sum of binary64 values: their real sum, rounded once to the
// nearest binary64 (ties to even). It never overflows on the way: only a sum
// whose rounded value lies past the binary64 range is an infinity.
#pragma once

#include <span>

namespace probe {

// A NaN among the values, or +inf and -inf together, gives a NaN: the first
// NaN quieted, or the default NaN for the two infinities. An exact zero is
// -0 only when every value is -0.
double exact_sum(std::span<const double> values);

// The exact sum of |x|, rounded once the same way.
double exact_sum_of_magnitudes(std::span<const double> values);

}  // namespace probe
