// The loop people write: a running sum in a double, printed exactly.
#include <stdio.h>
static double x[1 << 16];
int main(void) {
    size_t n = fread(x, sizeof x[0], sizeof x / sizeof x[0], stdin);
    double s = 0;
    for (size_t i = 0; i < n; ++i) s += x[i];
    printf("%a\n", s);
    return 0;
}
