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

}  // namespace probe
