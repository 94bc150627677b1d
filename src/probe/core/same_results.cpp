#include "core/same_results.h"

#include <algorithm>
#include <array>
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
    constexpr double none = std::numeric_limits<double>::infinity();
    // NaNs and zeros compare as no smaller.
    const auto candidate = [](double x) {
        const double m = std::fabs(x);
        return m > 0.0 ? m : std::numeric_limits<double>::infinity();
    };
    // Four minima side by side: in one, each comparison waited on the one
    // before it. The least of the same values is the same however grouped.
    std::array<double, 4> smallest{none, none, none, none};
    std::size_t i = 0;
    for (; i + 4 <= values.size(); i += 4) {
        for (std::size_t k = 0; k < 4; ++k) {
            const double m = candidate(values[i + k]);
            smallest[k] = m < smallest[k] ? m : smallest[k];
        }
    }
    for (; i < values.size(); ++i) smallest[0] = std::min(smallest[0], candidate(values[i]));
    return std::min(std::min(smallest[0], smallest[1]), std::min(smallest[2], smallest[3]));
}

}  // namespace probe
