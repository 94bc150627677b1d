#include <sys/mman.h>

#include <cstdint>

#include "large_array.h"

namespace probe {

void reserve_values(std::vector<double>& values, std::size_t count) {
    values.reserve(count);
#ifdef MADV_HUGEPAGE
    // Only whole huge pages inside the block; the advice is a hint, and a
    // kernel that declines it costs nothing.
    constexpr std::uintptr_t huge = std::uintptr_t{1} << 21;
    const auto begin = reinterpret_cast<std::uintptr_t>(values.data());
    const std::uintptr_t end = begin + values.capacity() * sizeof(double);
    const std::uintptr_t first = (begin + huge - 1) & ~(huge - 1);
    const std::uintptr_t last = end & ~(huge - 1);
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
}

}  // namespace probe
