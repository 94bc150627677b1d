// Sums five values whose exact sum is 137 in six orders, on the x87 unit and
// on SSE2, prints the twelve sums and waits for a key.
#include <bit>
#include <cstdint>
#include <cstdio>

#include "key_wait.h"
#include "sum.h"

namespace {

static_assert(std::bit_cast<std::uint64_t>(1e20) == 0x4415AF1D78B58C40);
static_assert(std::bit_cast<std::uint64_t>(-1e20) == 0xC415AF1D78B58C40);

constexpr int ordering_count = 6;
constexpr int ordering_length = 5;

// The x87 result goes through %.2lf and the SSE2 one through %.2f; both print
// a double alike.
constexpr const char* result_formats[ordering_count] = {
    "Sum 1 (FPU) = %.2lf Sum 1 (XMM) = %.2f\n", "Sum 2 (FPU) = %.2lf Sum 2 (XMM) = %.2f\n",
    "Sum 3 (FPU) = %.2lf Sum 3 (XMM) = %.2f\n", "Sum 4 (FPU) = %.2lf Sum 4 (XMM) = %.2f\n",
    "Sum 5 (FPU) = %.2lf Sum 5 (XMM) = %.2f\n", "Sum 6 (FPU) = %.2lf Sum 6 (XMM) = %.2f\n",
};

}  // namespace

int main() {
    // Next to 1e20 binary64 values are 16384 apart, so each ordering keeps
    // only the small values that come after -1e20.
    const double sum_orderings[ordering_count][ordering_length] = {
        {1e20, 17, -10, 130, -1e20}, {1e20, -10, 130, -1e20, 17}, {1e20, 17, -1e20, -10, 130},
        {1e20, -10, -1e20, 130, 17}, {1e20, -1e20, 17, -10, 130}, {1e20, 17, 130, -1e20, -10},
    };

    double fpu[ordering_count];
    double xmm[ordering_count];
    for (int k = 0; k < ordering_count; ++k) {
        fpu[k] = sum_fpu(sum_orderings[k], ordering_length);
        xmm[k] = sum_xmm(sum_orderings[k], ordering_length);
    }

    for (int k = 0; k < ordering_count; ++k) {
        std::printf(result_formats[k], fpu[k], xmm[k]);
    }
    std::printf("\nRight Sum   = 137.00\n");

    wait_for_key();
    return 0;
}
