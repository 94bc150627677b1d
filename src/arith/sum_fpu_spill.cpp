#include "sum.h"
#include "x87_steps.h"

// The running sum lives in memory: each step loads it, adds, and stores.
double sum_fpu_spill(const double* values, std::int32_t count) {
    return x87::add_run_stored(0.0, values, count);
}
