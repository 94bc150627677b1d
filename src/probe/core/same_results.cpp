#include "core/same_results.h"

namespace probe {

std::optional<configuration> same_result_as(const configuration& config, double magnitudes) {
    // False for an infinite or NaN sum as well.
    const bool no_overflow = magnitudes < 0x1p1022;
    if (config.unit != unit_kind::x87_53 || config.method != method_kind::recursive || !no_overflow)
        return std::nullopt;
    configuration xmm = config;
    xmm.unit = unit_kind::xmm;
    return xmm;
}

}  // namespace probe
