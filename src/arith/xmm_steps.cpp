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

[[gnu::target("sse2")]] void add_four_runs(double sums[4], const double* const runs[4],
                                           std::int32_t count) {
    if (count < 1) return;
    double sum0 = sums[0];
    double sum1 = sums[1];
    double sum2 = sums[2];
    double sum3 = sums[3];
    // One index for the four runs, from -count up to 0, from their ends.
    std::intptr_t at = -static_cast<std::intptr_t>(count);
    const double* ends[4];
    for (int k = 0; k < 4; ++k) ends[k] = runs[k] + count;
    // clang-format off
    asm volatile("1:\n\t"
        "addsd (%[end0],%[at],8), %[sum0]\n\t"    // each rounded to binary64 under MXCSR
        "addsd (%[end1],%[at],8), %[sum1]\n\t"
        "addsd (%[end2],%[at],8), %[sum2]\n\t"
        "addsd (%[end3],%[at],8), %[sum3]\n\t"
        "add $1, %[at]\n\t"
        "jnz 1b"
        : [sum0] "+x"(sum0), [sum1] "+x"(sum1), [sum2] "+x"(sum2), [sum3] "+x"(sum3),
          [at] "+r"(at)
        : [end0] "r"(ends[0]), [end1] "r"(ends[1]), [end2] "r"(ends[2]), [end3] "r"(ends[3])
        : "cc", "memory");
    // clang-format on
    sums[0] = sum0;
    sums[1] = sum1;
    sums[2] = sum2;
    sums[3] = sum3;
}

}  // namespace xmm
