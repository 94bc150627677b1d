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

}  // namespace x87
