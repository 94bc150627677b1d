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

void add_four_runs(extended sums[4], const double* const runs[4], std::int32_t count) {
    if (count < 1) return;
    const extended in[4] = {sums[0], sums[1], sums[2], sums[3]};
    // The asm writes it.
    // cppcheck-suppress constVariable
    extended out[4];
    // One index for the four runs, from -count up to 0, from their ends:
    // five registers in all, which i386 has.
    std::intptr_t at = -static_cast<std::intptr_t>(count);
    const double* ends[4];
    for (int k = 0; k < 4; ++k) ends[k] = runs[k] + count;
    // clang-format off
    asm volatile("fldt %[in3]\n\t"
        "fldt %[in2]\n\t"
        "fldt %[in1]\n\t"
        "fldt %[in0]\n"                   // st(k) = sums[k]
        "1:\n\t"
        "faddl (%[end0],%[at],8)\n\t"    // each rounded once, to the precision control
        "fxch %%st(1)\n\t"
        "faddl (%[end1],%[at],8)\n\t"
        "fxch %%st(1)\n\t"
        "fxch %%st(2)\n\t"
        "faddl (%[end2],%[at],8)\n\t"
        "fxch %%st(2)\n\t"
        "fxch %%st(3)\n\t"
        "faddl (%[end3],%[at],8)\n\t"
        "fxch %%st(3)\n\t"
        "add $1, %[at]\n\t"
        "jnz 1b\n\t"
        "fstpt %[out0]\n\t"              // the registers whole; pops
        "fstpt %[out1]\n\t"
        "fstpt %[out2]\n\t"
        "fstpt %[out3]"
        : [out0] "=m"(out[0]), [out1] "=m"(out[1]), [out2] "=m"(out[2]), [out3] "=m"(out[3]),
          [at] "+r"(at)
        : [in0] "m"(in[0]), [in1] "m"(in[1]), [in2] "m"(in[2]), [in3] "m"(in[3]),
          [end0] "r"(ends[0]), [end1] "r"(ends[1]), [end2] "r"(ends[2]), [end3] "r"(ends[3])
        : "cc", "memory", "st", "st(1)", "st(2)", "st(3)");
    // clang-format on
    for (int k = 0; k < 4; ++k) sums[k] = out[k];
}

}  // namespace x87
