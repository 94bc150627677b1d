/*
 * Tallies unusual doubles by class and overwrites NaNs in place, adding to the caller's counts
 * without resetting them.
 */
#include "input/notes.h"

#include <cmath>

namespace probe {

void note_unusual_value(double x, input_notes& notes) {
    switch (std::fpclassify(x)) {
        case FP_SUBNORMAL:
            ++notes.subnormal;
            break;
        case FP_INFINITE:
            ++notes.infinite;
            break;
        case FP_NAN:
            ++notes.nan;
            break;
        default:
            break;
    }
}

void read_nans_as_zero(std::span<double> values, input_notes& notes) {
    for (double& x : values) {
        if (!std::isnan(x)) continue;
        x = 0.0;
        // The nan count is left alone, so a NaN noted earlier stays counted there too.
        ++notes.nan_as_zero;
    }
}

}  // namespace probe
