#include "sum.h"

// As in sum_xmm, the attribute keeps the XMM operands whatever -m flags the
// build passes.
[[gnu::target("sse2")]] float sum_xmm_binary32(const double* values, std::int32_t count) {
    if (count < 1) {
        return 0.0F;
    }
    float sum;
    float element;
    const double* next = values;
    std::int32_t left = count;
    // clang-format off
    asm("xorps %[sum], %[sum]\n"            // low lane = +0.0f
        "1:\n\t"
        "cvtsd2ss (%[next]), %[element]\n\t" // the element rounded to binary32
        "addss %[element], %[sum]\n\t"      // rounded to binary32 under MXCSR
        "add $8, %[next]\n\t"
        "sub $1, %[left]\n\t"
        "jnz 1b"
        : [sum] "=&x"(sum), [element] "=&x"(element), [next] "+r"(next), [left] "+r"(left)
        :
        : "cc", "memory");
    // clang-format on
    return sum;
}
