/*
 * Sums values that are already in their final order with the method and unit a configuration
 * names. The recursive method picks a routine by unit, and the x87 ones run under a precision
 * scope; the other methods go through templates over binary32 or binary64 operations. The order in
 * the configuration is not read here, so the caller must have applied it.
 */
#include "evaluate.h"

#include <cstdint>

#include "methods.h"
#include "sum.h"
#include "x87_precision.h"
#include "xmm_ops.h"

namespace probe {
namespace {

double x87_sum(std::uint16_t precision, std::span<const double> x) {
    // The scope must be alive during the call: the precision control decides how many bits each
    // addition keeps.
    const x87::precision_scope scope(precision);
    return sum_fpu(x.data(), static_cast<std::int32_t>(x.size()));
}

double spill_sum(std::span<const double> x) {
    // Additions round to 64 bits here, and the store after each step rounds the sum again to
    // binary64.
    const x87::precision_scope scope(x87::precision_64_bits);
    return sum_fpu_spill(x.data(), static_cast<std::int32_t>(x.size()));
}

template <class Unit>
double method_sum(const configuration& config, std::span<const double> x) {
    switch (config.method) {
        case method_kind::pairwise:
            return pairwise_sum<Unit>(x);
        case method_kind::kahan:
            return kahan_sum<Unit>(x);
        case method_kind::neumaier:
            return neumaier_sum<Unit>(x);
        case method_kind::lanes:
            return lanes_sum<Unit>(x, config.lanes);
        // sum_in_unit() handles this method itself before it would call here.
        case method_kind::recursive:
            break;
    }
    return 0.0;
}

}  // namespace

double sum_in_unit(const configuration& config, std::span<const double> arranged) {
    // The routines take a 32-bit count, so the span may hold at most 2^31 - 1 values.
    const auto count = static_cast<std::int32_t>(arranged.size());
    if (config.method != method_kind::recursive) {
        return config.unit == unit_kind::binary32 ? method_sum<xmm::binary32>(config, arranged)
                                                  : method_sum<xmm::binary64>(config, arranged);
    }
    switch (config.unit) {
        case unit_kind::xmm:
            return sum_xmm(arranged.data(), count);
        case unit_kind::x87_64:
            return x87_sum(x87::precision_64_bits, arranged);
        case unit_kind::x87_53:
            return x87_sum(x87::precision_53_bits, arranged);
        case unit_kind::x87_24:
            return x87_sum(x87::precision_24_bits, arranged);
        case unit_kind::x87_64_spill:
            return spill_sum(arranged);
        case unit_kind::binary32:
            return sum_xmm_binary32(arranged.data(), count);
    }
    return 0.0;
}

}  // namespace probe
