#pragma once

// The compiler's own serial summation loops, one per unit, for comparison.
// Kept out of line so that nothing is folded into the benchmark loop.
double sse2_loop(const double* values, int count);  // double accumulator: SSE2 on x86-64
double x87_loop(const double* values, int count);   // long double accumulator: the x87
