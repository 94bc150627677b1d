#include "compiler_loops.h"

// Without -ffast-math the compiler may not reassociate the additions, so
// both loops are one dependent chain, like the kernels.
double sse2_loop(const double* values, int count) {
    double sum = 0.0;
    for (int i = 0; i < count; ++i) sum += values[i];
    return sum;
}

double x87_loop(const double* values, int count) {
    long double sum = 0.0L;
    for (int i = 0; i < count; ++i) sum += values[i];
    return static_cast<double>(sum);
}
