#include "x87_steps.h"

#include <cstdint>

namespace x87 {

static_assert(sizeof(long double) >= 10, "the x87 image is stored as a long double");

extended add(const extended& sum, double x) {
    extended out;
    // clang-format off
    asm("fldt %[sum]\n\t"      // the 80-bit image, exactly
        "faddl %[x]\n\t"       // rounded once, to the precision control
        "fstpt %[out]"         // stored whole; pops
        : [out] "=m"(out)
        : [sum] "m"(sum), [x] "m"(x)
        : "st");
    // clang-format on
    return out;
}

double to_binary64(const extended& sum) {
    double out;
    asm("fldt %[sum]\n\t"
        "fstpl %[out]"  // the one rounding to binary64
        : [out] "=m"(out)
        : [sum] "m"(sum)
        : "st");
    return out;
}

double add_stored(double sum, double x) {
    double out;
    // clang-format off
    asm("fldl %[sum]\n\t"
        "faddl %[x]\n\t"       // rounded to the precision control
        "fstpl %[out]"         // and again, to binary64
        : [out] "=m"(out)
        : [sum] "m"(sum), [x] "m"(x)
        : "st");
    // clang-format on
    return out;
}

extended add_run(const extended& sum, const double* values, std::int32_t count) {
    if (count < 1) return sum;
    extended out;
    const double* next = values;
    std::int32_t left = count;
    // clang-format off
    asm("fldt %[sum]\n"
        "1:\n\t"
        "faddl (%[next])\n\t"    // rounded once, to the precision control
        "add $8, %[next]\n\t"
        "sub $1, %[left]\n\t"
        "jnz 1b\n\t"
        "fstpt %[out]"            // the register whole; pops
        : [out] "=m"(out), [next] "+r"(next), [left] "+r"(left)
        : [sum] "m"(sum)
        : "cc", "memory", "st");
    // clang-format on
    return out;
}

double add_run_stored(double sum, const double* values, std::int32_t count) {
    if (count < 1) return sum;
    const double* next = values;
    std::int32_t left = count;
    // clang-format off
    asm("1:\n\t"
        "fldl %[sum]\n\t"
        "faddl (%[next])\n\t"    // rounded to the precision control
        "fstpl %[sum]\n\t"       // and again, to binary64; pops
        "add $8, %[next]\n\t"
        "sub $1, %[left]\n\t"
        "jnz 1b"
        : [sum] "+m"(sum), [next] "+r"(next), [left] "+r"(left)
        :
        : "cc", "memory", "st");
    // clang-format on
    return sum;
}

void add_two_runs(extended sums[2], const double* first, const double* second,
                  std::int32_t second_step, std::int32_t count) {
    if (count < 1) return;
    // Locals, so that the asm reaches them from the frame and needs no
    // registers beyond its four.
    const extended first_sum = sums[0];
    const extended second_sum = sums[1];
    extended first_out;
    extended second_out;
    const auto step_bytes = static_cast<std::intptr_t>(second_step) * 8;
    std::int32_t left = count;
    // clang-format off
    asm volatile("fldt %[second_sum]\n\t"
        "fldt %[first_sum]\n"      // st(0) = first sum, st(1) = second
        "1:\n\t"
        "faddl (%[first])\n\t"    // each rounded once, to the precision control
        "fxch %%st(1)\n\t"
        "faddl (%[second])\n\t"
        "fxch %%st(1)\n\t"
        "add $8, %[first]\n\t"
        "add %[step], %[second]\n\t"
        "sub $1, %[left]\n\t"
        "jnz 1b\n\t"
        "fstpt %[first_out]\n\t"  // the registers whole; pops
        "fstpt %[second_out]"
        : [first_out] "=m"(first_out), [second_out] "=m"(second_out), [first] "+r"(first),
          [second] "+r"(second), [left] "+r"(left)
        : [first_sum] "m"(first_sum), [second_sum] "m"(second_sum), [step] "r"(step_bytes)
        : "cc", "memory", "st", "st(1)");
    // clang-format on
    sums[0] = first_out;
    sums[1] = second_out;
}

}  // namespace x87
