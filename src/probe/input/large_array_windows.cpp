#include "input/large_array.h"

namespace probe {

// Large pages on Windows need a privilege a user seldom holds.
void reserve_values(std::vector<double>& values, std::size_t count) { values.reserve(count); }

}  // namespace probe
