/* The baseline for the process-cost benchmark: the same report from a
   minimal C program, with no arithmetic and no key wait. */
#include <stdio.h>

int main(void) {
    fputs("Sum 1 (FPU) = 0.00 Sum 1 (XMM) = 0.00\n"
          "Sum 2 (FPU) = 17.00 Sum 2 (XMM) = 17.00\n"
          "Sum 3 (FPU) = 120.00 Sum 3 (XMM) = 120.00\n"
          "Sum 4 (FPU) = 147.00 Sum 4 (XMM) = 147.00\n"
          "Sum 5 (FPU) = 137.00 Sum 5 (XMM) = 137.00\n"
          "Sum 6 (FPU) = -10.00 Sum 6 (XMM) = -10.00\n"
          "\nRight Sum   = 137.00\n",
          stdout);
    return 0;
}
