#include "xmm_steps.h"

namespace xmm {

// The attribute lets the XMM register operands exist on i386 whatever -m
// flags the build passes; the function itself always uses SSE2.
[[gnu::target("sse2")]] void add_two_runs(double sums[2], const double* first, const double* second,
                                          std::int32_t second_step, std::int32_t count) {
    if (count < 1) return;
    double first_sum = sums[0];
    double second_sum = sums[1];
    const auto step_bytes = static_cast<std::intptr_t>(second_step) * 8;
    std::int32_t left = count;
    // clang-format off
    asm volatile("1:\n\t"
        "addsd (%[first]), %[first_sum]\n\t"    // each rounded to binary64 under MXCSR
        "addsd (%[second]), %[second_sum]\n\t"
        "add $8, %[first]\n\t"
        "add %[step], %[second]\n\t"
        "sub $1, %[left]\n\t"
        "jnz 1b"
        : [first_sum] "+x"(first_sum), [second_sum] "+x"(second_sum), [first] "+r"(first),
          [second] "+r"(second), [left] "+r"(left)
        : [step] "r"(step_bytes)
        : "cc", "memory");
    // clang-format on
    sums[0] = first_sum;
    sums[1] = second_sum;
}

}  // namespace xmm
