#include "sum.h"

double sum_fpu(const double* values, std::int32_t count) {
    if (count < 1) {
        return 0.0;
    }
    double result;
    const double* next = values;
    std::int32_t left = count;
    // The sum never leaves st(0) between additions, so it is narrowed to
    // binary64 by the final store alone.
    // clang-format off
    asm("fldz\n"                 // st(0) = +0.0
        "1:\n\t"
        "faddl (%[next])\n\t"    // st(0) += *next, widened exactly, rounded once
        "add $8, %[next]\n\t"
        "sub $1, %[left]\n\t"    // test after the add: at least one addition
        "jnz 1b\n\t"
        "fstpl %[result]"        // the one rounding to binary64; pops the stack
        : [result] "=m"(result), [next] "+r"(next), [left] "+r"(left)
        :
        : "cc", "memory", "st");
    // clang-format on
    return result;
}
