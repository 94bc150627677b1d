#include "sum.h"

// The attribute lets the XMM register operand exist on i386 whatever -m flags
// the build passes; the function itself always uses SSE2.
[[gnu::target("sse2")]] double sum_xmm(const double* values, std::int32_t count) {
    if (count < 1) {
        return 0.0;
    }
    double sum;
    const double* next = values;
    std::int32_t left = count;
    // clang-format off
    asm("pxor %[sum], %[sum]\n"       // low lane = +0.0
        "1:\n\t"
        "addsd (%[next]), %[sum]\n\t"  // rounded to binary64 under MXCSR
        "add $8, %[next]\n\t"
        "sub $1, %[left]\n\t"
        "jnz 1b"
        : [sum] "=&x"(sum), [next] "+r"(next), [left] "+r"(left)
        :
        : "cc", "memory");
    // clang-format on
    return sum;
}
