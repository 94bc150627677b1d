#include "sum.h"

double sum_fpu_spill(const double* values, std::int32_t count) {
    double sum = 0.0;
    if (count < 1) {
        return sum;
    }
    const double* next = values;
    std::int32_t left = count;
    // The running sum lives in memory; each step loads it, adds, and stores.
    // clang-format off
    asm("1:\n\t"
        "fldl %[sum]\n\t"          // exact widening of the stored sum
        "faddl (%[next])\n\t"      // rounded to the x87 precision
        "fstpl %[sum]\n\t"         // rounded again, to binary64; pops
        "add $8, %[next]\n\t"
        "sub $1, %[left]\n\t"
        "jnz 1b"
        : [sum] "+m"(sum), [next] "+r"(next), [left] "+r"(left)
        :
        : "cc", "memory", "st");
    // clang-format on
    return sum;
}
