/*
 * Sums values already in order on the unit a configuration names. The recursive method goes to a
 * kernel picked by the unit's kind, and the other methods go to method_result, instantiated for
 * binary32 or binary64. Both public functions hold a unit_scope around the arithmetic.
 */
#include "core/evaluate.h"

#include <cstdint>

#include "arith/sum.h"
#include "arith/xmm_ops.h"
#include "core/unit_scope.h"

namespace probe {
namespace {

double x87_sum(const unit_facts& unit, std::span<const double> x) {
    const auto count = static_cast<std::int32_t>(x.size());
    return unit.kernel == kernel_kind::x87_memory ? sum_fpu_spill(x.data(), count)
                                                  : sum_fpu(x.data(), count);
}

}  // namespace

double sum_in_unit(const configuration& config, std::span<const double> arranged) {
    const unit_facts& unit = facts_of(config.unit);
    // Must be constructed before the sum and live until the return: method_result relies on its
    // caller having set the MXCSR mode.
    const unit_scope scope(unit);
    const bool binary32 = unit.kernel == kernel_kind::sse2_binary32;
    // There is no x87 branch here: a unit that is not binary32 is summed as xmm::binary64, so
    // these methods belong with SSE units.
    if (config.method != method_kind::recursive) {
        return binary32 ? method_result<xmm::binary32>(config, arranged)
                        : method_result<xmm::binary64>(config, arranged);
    }
    const auto count = static_cast<std::int32_t>(arranged.size());
    switch (unit.kernel) {
        case kernel_kind::sse2_binary64:
            return sum_xmm(arranged.data(), count);
        case kernel_kind::sse2_binary32:
            return sum_xmm_binary32(arranged.data(), count);
        case kernel_kind::x87_register:
        case kernel_kind::x87_memory:
            return x87_sum(unit, arranged);
    }
    return 0.0;
}

std::array<double, 2> kahan_and_neumaier_sums(unit_kind unit, std::span<const double> arranged) {
    const unit_facts& facts = facts_of(unit);
    const unit_scope scope(facts);
    // Generic because the two states are different types. One add feeds both methods, and the
    // array's order is kahan, then neumaier.
    const auto both = [&](auto state) {
        state.add(arranged);
        const auto [kahan, neumaier] = state.results();
        return std::array<double, 2>{kahan, neumaier};
    };
    return facts.kernel == kernel_kind::sse2_binary32
               ? both(kahan_and_neumaier_state<xmm::binary32>())
               : both(kahan_and_neumaier_state<xmm::binary64>());
}

}  // namespace probe
