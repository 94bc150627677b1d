/*
 * Runs a summation method on a unit that reports its rounding operations, and turns each report
 * into a step with its exact error, running total and labels. trace_operations arranges the values
 * and picks the format; run_watched then sets the thread's watcher and runs method_result on the
 * watched unit. The method calls the watcher from inside each addition, so the caller's callback
 * sees the steps in the order they are made, before the sum goes on. The watcher must be set
 * before the first addition and cleared before it goes out of scope.
 */
#include "core/operation_trace.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "arith/mxcsr.h"
#include "arith/xmm_ops.h"
#include "core/evaluate.h"
#include "core/orders.h"
#include "core/unit_scope.h"

namespace probe {
namespace {

// A unit that tells `watch` of each operation it makes; the methods are
// templates over their unit, so they run unchanged on it. Its values carry
// their depth in the tree: a value is a leaf, a sum one above the deeper of
// its operands. Thread-local: a trace runs on one thread.
template <class Base>
struct watched {
    struct value {
        typename Base::value v;
        int depth = 0;
        operator double() const { return static_cast<double>(v); }
    };
    using watcher = std::function<void(bool, double, double, double, int)>;
    static inline thread_local const watcher* watch = nullptr;

    static value from(double x) {
        const value r{Base::from(x), 0};
        // Only a narrowing rounds; NaNs pass as they are. Compared as bits:
        // under denormals-are-zero a subnormal compares equal to 0.
        const auto widened = static_cast<double>(r.v);
        // In binary32, 0.1 changes as it narrows and is reported, while 0.5 fits exactly and makes
        // no step.
        if (std::bit_cast<std::uint64_t>(widened) != std::bit_cast<std::uint64_t>(x) &&
            !std::isnan(x))
            (*watch)(true, x, 0, widened, 0);
        return r;
    }
    // Eight values summed pairwise give depth 1 for r0+r1, 2 for each half and 3 for their sum.
    static value add(value a, value b) {
        const value r{Base::add(a.v, b.v), std::max(a.depth, b.depth) + 1};
        (*watch)(false, a, b, r, r.depth);
        return r;
    }
    // Makes no report, so a method that subtracts, as Kahan's does, would leave gaps in the trace
    // and in the accumulated error.
    static value sub(value a, value b) {
        return {Base::sub(a.v, b.v), std::max(a.depth, b.depth) + 1};
    }
};

unsigned labels_of(const unit_facts& unit, const operation_step& s) {
    const bool operands_finite = std::isfinite(s.a) && (s.enters || std::isfinite(s.b));
    // Only finite operands make this an overflow; an infinity or NaN passed on from an earlier
    // step gets no label.
    if (!std::isfinite(s.sum)) return operands_finite ? unsigned{overflow} : 0U;
    unsigned labels = 0;
    if (!s.enters && !s.error.is_zero()) {
        const double larger = std::fabs(s.a) >= std::fabs(s.b) ? s.a : s.b;
        const double smaller = larger == s.a ? s.b : s.a;
        // In binary64, 1e16 + 1 gives 1e16 again, so the 1 is absorbed; a sum that moved but still
        // rounded is partly lost.
        labels |= smaller != 0 && s.sum == larger ? absorbed : partly_lost;
    } else if (!s.error.is_zero()) {
        labels |= partly_lost;
    }
    if (!s.enters && s.a != 0 && s.b != 0 && std::signbit(s.a) != std::signbit(s.b)) {
        // Opposite signs count once the result's exponent falls by half the precision, 26 for 53
        // bits: 1 - (1 - 2^-30) leaves 2^-30 and is labelled, 1 - 0.75 is not.
        const int leading = std::max(std::ilogb(s.a), std::ilogb(s.b));
        if (s.sum == 0 || std::ilogb(s.sum) <= leading - unit.precision / 2) labels |= cancellation;
    }
    // A binary32 subnormal is a normal number once widened to double, so it is found by its size
    // instead.
    if (std::fpclassify(s.sum) == FP_SUBNORMAL ||
        (unit.precision == 24 && s.sum != 0 && std::fabs(s.sum) < 0x1p-126))
        labels |= subnormal;
    // With gradual underflow a sum of 0 is exact, so a 0 that carries an error shows that the
    // result was flushed.
    const auto tiny = [&](double x) { return x != 0 && std::fabs(x) < unit.flush_floor; };
    if (unit.flushes() && (tiny(s.a) || tiny(s.b) || (s.sum == 0 && !s.error.is_zero())))
        labels |= flushed;
    return labels;
}

template <class Unit>
double run_watched(const configuration& config, std::span<const double> arranged,
                   const std::function<void(const operation_step&)>& each) {
    const unit_facts& unit = facts_of(config.unit);
    // One step serves every call, which lets the accumulated error carry over; a callback that
    // keeps a step must copy it.
    operation_step step;
    step.has_accumulated = true;
    const typename watched<Unit>::watcher watch = [&](bool enters, double a, double b, double sum,
                                                      int depth) {
        step.depth = depth;
        // The step is looked at in the default mode, where subnormals are themselves.
        const std::uint32_t mode = xmm::store_mxcsr();
        xmm::load_mxcsr(mode & ~(xmm::flush_to_zero | xmm::denormals_are_zero));
        step.enters = enters;
        step.a = a;
        step.b = enters ? 0 : b;
        step.sum = sum;
        step.error = wide_integer{};
        step.has_error = std::isfinite(sum) && std::isfinite(a) && std::isfinite(step.b);
        if (step.has_error) {
            // For 1e16 + 1 this gives 1e16 - 1e16 - 1 = -1.
            step.error.add(sum);
            step.error.add(a, true);
            step.error.add(step.b, true);
        }
        // After one step without an error the total stays unavailable for the rest of the trace.
        step.has_accumulated = step.has_accumulated && step.has_error;
        if (step.has_accumulated) step.accumulated.add(step.error);
        step.labels = labels_of(unit, step);
        each(step);
        // The method's next operation must run in the unit's own mode again.
        xmm::load_mxcsr(mode);
    };
    watched<Unit>::watch = &watch;
    double result = 0;
    {
        const unit_scope scope(unit);
        result = method_result<watched<Unit>>(config, arranged);
    }
    watched<Unit>::watch = nullptr;
    return result;
}

}  // namespace

// trace_operations does not test this itself, so a caller has to ask first.
bool tree_traceable(const configuration& config) {
    return !facts_of(config.unit).is_x87() &&
           (config.method == method_kind::pairwise || config.method == method_kind::lanes ||
            config.method == method_kind::compiled ||
            (config.method == method_kind::partitioned &&
             config.partition != partition_scheme::java_fork_join) ||
            (config.method == method_kind::library &&
             config.library != library_reduction::java_sum));
}

double trace_operations(const configuration& config, std::span<const double> values,
                        const std::function<void(const operation_step&)>& each) {
    // Positions are 32 bits wide, which limits how many values can be traced.
    const auto positions = positions_in_order(config.order, config.seed, values);
    std::vector<double> arranged(positions.size());
    std::transform(positions.begin(), positions.end(), arranged.begin(),
                   [&](std::uint32_t p) { return values[p]; });
    if (facts_of(config.unit).kernel == kernel_kind::sse2_binary32)
        return run_watched<xmm::binary32>(config, arranged, each);
    return run_watched<xmm::binary64>(config, arranged, each);
}

}  // namespace probe
