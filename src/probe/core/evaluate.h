// One configuration's sum of values already in its order.
#pragma once

#include <array>
#include <span>

#include "core/compiled_loops.h"
#include "core/configuration.h"
#include "core/library_reductions.h"
#include "core/methods.h"
#include "core/partitioned.h"

namespace probe {

// At most INT32_MAX values, the kernels' count.
double sum_in_unit(const configuration& config, std::span<const double> arranged);

// The kahan and neumaier sums on an SSE unit in one pass, each the bits
// sum_in_unit gives.
std::array<double, 2> kahan_and_neumaier_sums(unit_kind unit, std::span<const double> arranged);

// A method beyond the running sum on an SSE unit, `Unit` (xmm_ops.h, or a
// unit that watches its operations), in the MXCSR mode the caller set.
template <class Unit>
double method_result(const configuration& config, std::span<const double> x) {
    switch (config.method) {
        case method_kind::pairwise:
            return pairwise_sum<Unit>(x);
        case method_kind::kahan:
            return kahan_sum<Unit>(x);
        case method_kind::neumaier:
            return neumaier_sum<Unit>(x);
        case method_kind::lanes:
            return lanes_sum<Unit>(x, config.lanes);
        case method_kind::compiled:
            return sum_of<compiled_loop_state<Unit>>(x, config.loop);
        case method_kind::partitioned:
            return sum_of<partitioned_sum_state<Unit>>(x, config.partition, config.threads,
                                                       x.size());
        case method_kind::library:
            return sum_of<library_state<Unit>>(x, config.library, facts_of(config.unit).sse_lanes(),
                                               std::size_t{config.head}, x.size());
        case method_kind::recursive:
            return sum_of<recursive_state<Unit>>(x);
    }
    return 0.0;
}

}  // namespace probe
