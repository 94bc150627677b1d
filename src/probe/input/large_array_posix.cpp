#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

#include "input/large_array.h"

namespace probe {

void reserve_values(std::vector<double>& values, std::size_t count) {
    values.reserve(count);
#ifdef MADV_HUGEPAGE
    // Only whole huge pages inside the block; the advice is a hint, and a
    // kernel that declines it costs nothing.
    constexpr std::size_t huge = std::size_t{1} << 21;
    auto* const begin = reinterpret_cast<char*>(values.data());
    const std::size_t bytes = values.capacity() * sizeof(double);
    const std::size_t skip = (huge - reinterpret_cast<std::uintptr_t>(begin) % huge) % huge;
    if (bytes <= skip) return;
    const std::size_t whole = (bytes - skip) / huge * huge;
    if (whole != 0) madvise(begin + skip, whole, MADV_HUGEPAGE);
#endif
}

}  // namespace probe
