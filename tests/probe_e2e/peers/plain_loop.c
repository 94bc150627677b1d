// The loop people write: a running sum in a double, printed exactly. It runs
// in a function given a pointer, as over a std::vector; with STATIC_ARRAY it
// runs inline over a static array, whose alignment the compiler knows. With
// FLUSH_TO_ZERO it first sets MXCSR as -ffast-math's start-up code does.
#include <stdio.h>
#ifdef FLUSH_TO_ZERO
#include <xmmintrin.h>
#endif

static double x[1 << 16];

__attribute__((noinline)) double sum(const double* values, size_t n) {
    double s = 0;
    for (size_t i = 0; i < n; ++i) s += values[i];
    return s;
}

int main(void) {
#ifdef FLUSH_TO_ZERO
    _mm_setcsr(_mm_getcsr() | 0x8040);  // flush-to-zero and denormals-are-zero
#endif
    size_t n = fread(x, sizeof x[0], sizeof x / sizeof x[0], stdin);
#ifdef STATIC_ARRAY
    double s = 0;
    for (size_t i = 0; i < n; ++i) s += x[i];
#else
    double s = sum(x, n);
#endif
    printf("%a\n", s);
    return 0;
}
