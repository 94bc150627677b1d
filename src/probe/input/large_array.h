// Room for many values at once.
#pragma once

#include <cstddef>
#include <vector>

namespace probe {

// Reserves room for `count` values. Where the system has them, a large
// array is backed by huge pages, as NumPy backs its own: one fault for 2 MiB
// rather than for each 4 KiB, and fewer TLB misses when the array is sorted.
void reserve_values(std::vector<double>& values, std::size_t count);

}  // namespace probe
