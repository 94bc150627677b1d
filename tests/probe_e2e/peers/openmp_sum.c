/* The loop people parallelise with OpenMP: a reduction over a static
 * schedule, as the schedule clause names it and as the default leaves it.
 * Arrays come one after another on standard input, each a count (int64)
 * then that many binary64 values; one line of two %a each. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

static double reduce_static(const double* x, long n) {
    double s = 0;
#pragma omp parallel for schedule(static) reduction(+ : s)
    for (long i = 0; i < n; ++i) s += x[i];
    return s;
}

static double reduce_default(const double* x, long n) {
    double s = 0;
#pragma omp parallel for reduction(+ : s)
    for (long i = 0; i < n; ++i) s += x[i];
    return s;
}

int main(void) {
    int64_t count = 0;
    while (fread(&count, sizeof count, 1, stdin) == 1) {
        double* x = malloc(sizeof(double) * (size_t)(count > 0 ? count : 1));
        if (x == NULL || fread(x, sizeof(double), (size_t)count, stdin) != (size_t)count) return 2;
        printf("%a %a\n", reduce_static(x, (long)count), reduce_default(x, (long)count));
        free(x);
    }
    return ferror(stdout) != 0 || fflush(stdout) != 0;
}
