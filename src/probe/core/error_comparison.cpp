/*
 * Summarises each configuration's errors over the same values, then finds where two running sums
 * drift apart for good. The real sum is accumulated once and shared by both summaries, which go
 * through either the tree trace or the step tracer. Only when neither is a tree are both traced a
 * second time, in lockstep, since the summaries keep no history of accumulated errors.
 */
#include "core/error_comparison.h"

#include <cmath>

namespace probe {
namespace {

error_summary summary_of(const configuration& config, std::span<const double> values,
                         const wide_integer& exact) {
    error_summary s;
    std::pair<int, double> largest{};
    const auto larger = [&](const wide_integer& error) {
        const auto rank = magnitude_rank(error);
        // A tie keeps the earlier step, because only a strictly greater rank replaces it.
        // s.largest is still 0 until the caller records a first error, so that one is taken
        // whatever its rank.
        if (s.largest != 0 && !(largest < rank)) return false;
        largest = rank;
        return true;
    };
    if (tree_traceable(config)) {
        s.tree = true;
        s.result = trace_operations(config, values, [&](const operation_step& op) {
            ++s.count;
            if (op.has_error && !op.error.is_zero() && larger(op.error)) {
                s.largest = s.count;
                s.largest_operation = op;
            }
        });
    } else {
        tracer t(config, values);
        trace_step step;
        while (t.next(step)) {
            ++s.count;
            if (step.has_error && !step.error.is_zero() && larger(step.error)) {
                s.largest = s.count;
                s.largest_step = step;
            }
        }
        s.result = t.result();
    }
    s.has_total = std::isfinite(s.result);
    if (s.has_total) {
        s.total.add(s.result);
        // The flag subtracts, leaving result - real sum without rounding.
        s.total.add(exact, true);
    }
    return s;
}

}  // namespace

error_comparison compare_errors(const configuration& a, const configuration& b,
                                std::span<const double> values) {
    // The real sum, exactly, where every value is finite.
    wide_integer exact;
    bool finite = true;
    for (const double x : values) {
        finite = finite && std::isfinite(x);
        // Adding stops at the first value that is not finite; has_total is then cleared below, so
        // the partial sum is not presented as a total.
        if (finite) exact.add(x);
    }
    error_comparison c;
    c.a = summary_of(a, values, exact);
    c.b = summary_of(b, values, exact);
    c.a.has_total = c.a.has_total && finite;
    c.b.has_total = c.b.has_total && finite;
    c.stepwise = !c.a.tree && !c.b.tree;
    if (!c.stepwise) return c;
    tracer ta(a, values);
    tracer tb(b, values);
    trace_step x;
    trace_step y;
    std::size_t last_agreed = 0;  // before any step both errors are 0
    std::size_t k = 0;
    while (ta.next(x) && tb.next(y)) {
        ++k;
        // A later agreement overrides an earlier parting: with 5 steps agreeing at 1, 2 and 4,
        // last_agreed is 4 and parted_for_good 5. Agreement at step 5 leaves it empty.
        if (x.has_accumulated && y.has_accumulated && x.accumulated == y.accumulated)
            last_agreed = k;
    }
    if (last_agreed != k) c.parted_for_good = last_agreed + 1;
    return c;
}

}  // namespace probe
