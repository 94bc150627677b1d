#include "core/same_results.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace probe {

std::optional<configuration> same_result_as(const configuration& config, double magnitudes,
                                            double smallest) {
    configuration same = config;
    switch (config.unit) {
        case unit_kind::x87_53: {
            // False for an infinite or NaN sum as well.
            const bool no_overflow = magnitudes < 0x1p1022;
            if (config.method != method_kind::recursive || !no_overflow) return std::nullopt;
            same.unit = unit_kind::xmm;
            return same;
        }
        case unit_kind::xmm_ftz:
            if (!(smallest >= 0x1p-970)) return std::nullopt;
            same.unit = unit_kind::xmm;
            return same;
        case unit_kind::binary32_ftz:
            if (!(smallest >= 0x1p-103)) return std::nullopt;
            same.unit = unit_kind::binary32;
            return same;
        default:
            return std::nullopt;
    }
}

double smallest_magnitude(std::span<const double> values) {
    double smallest = std::numeric_limits<double>::infinity();
    for (const double x : values) {
        const double m = std::fabs(x);
        // NaNs and zeros compare as no smaller.
        if (m > 0 && m < smallest) smallest = m;
    }
    return smallest;
}

}  // namespace probe
