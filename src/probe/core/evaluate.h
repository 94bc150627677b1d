// One configuration's sum of values already in its order.
#pragma once

#include <span>

#include "configuration.h"

namespace probe {

// At most INT32_MAX values, the kernels' count.
double sum_in_unit(const configuration& config, std::span<const double> arranged);

}  // namespace probe
