#include "x87_steps.h"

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

}  // namespace x87
