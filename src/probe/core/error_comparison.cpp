#include "core/error_comparison.h"

#include <cmath>
#include <utility>

#include "core/exact_sum.h"
#include "core/orders.h"

namespace probe {
namespace {

// The count of steps or operations and the one with the largest error,
// taken one at a time.
class summary_builder {
public:
    explicit summary_builder(bool tree) { s_.tree = tree; }

    // Of a step, only what the summary shows is kept: its place, addend
    // and error.
    void take(const step_error& step) {
        ++s_.count;
        if (step.has_error && !step.zero &&
            (s_.largest == 0 || step.rank_bound() >= largest_.first) && larger(step.rank())) {
            s_.largest = s_.count;
            s_.largest_step.position = step.position;
            s_.largest_step.addend = step.addend;
            s_.largest_step.has_error = true;
            s_.largest_step.error = step.error();
        }
    }
    void take(const operation_step& op) {
        ++s_.count;
        if (op.has_error && !op.error.is_zero() && larger(magnitude_rank(op.error))) {
            s_.largest = s_.count;
            s_.largest_operation = op;
        }
    }

    // The result, and its error against the real sum where both are finite.
    error_summary finish(double result, const wide_integer& exact, bool finite) {
        s_.result = result;
        s_.has_total = finite && std::isfinite(result);
        if (s_.has_total) {
            s_.total.add(result);
            s_.total.add(exact, true);
        }
        return s_;
    }

private:
    bool larger(const std::pair<int, double>& rank) {
        if (s_.largest != 0 && !(largest_ < rank)) return false;
        largest_ = rank;
        return true;
    }

    error_summary s_;
    std::pair<int, double> largest_{};
};

error_summary tree_summary(const configuration& config, std::span<const double> values,
                           const wide_integer& exact, bool finite) {
    summary_builder s(true);
    const double result =
        trace_operations(config, values, [&](const operation_step& op) { s.take(op); });
    return s.finish(result, exact, finite);
}

error_summary step_summary(const configuration& config, std::span<const double> values,
                           const wide_integer& exact, bool finite) {
    summary_builder s(false);
    tracer t(config, values);
    step_error step;
    while (t.next(step)) s.take(step);
    return s.finish(t.result(), exact, finite);
}

}  // namespace

error_comparison compare_errors(const configuration& a, const configuration& b,
                                std::span<const double> values) {
    // The real sum, exactly, where every value is finite: the accumulator's
    // buckets take the values at a fraction of a wide integer's cost.
    exact_accumulator sum(false);
    sum.add(values);
    const exact_parts parts = sum.parts();
    const bool finite = !parts.nan && !parts.plus_infinity && !parts.minus_infinity;
    const wide_integer& exact = parts.sum;
    error_comparison c;
    c.stepwise = !tree_traceable(a) && !tree_traceable(b);
    if (!c.stepwise) {
        const auto summary = [&](const configuration& config) {
            return tree_traceable(config) ? tree_summary(config, values, exact, finite)
                                          : step_summary(config, values, exact, finite);
        };
        c.a = summary(a);
        c.b = summary(b);
        return c;
    }
    // Two running sums: both summaries and where their accumulated errors
    // last agree, in one walk.
    summary_builder sa(false);
    summary_builder sb(false);
    const order_positions first(a.order, a.seed, values);
    const order_positions second(b.order, b.seed, values, a.order, a.seed, first);
    tracer ta(a, values, first);
    tracer tb(b, values, second);
    step_error x;
    step_error y;
    std::size_t last_agreed = 0;  // before any step both errors are 0
    std::size_t k = 0;
    while (ta.next(x) && tb.next(y)) {
        ++k;
        sa.take(x);
        sb.take(y);
        if (x.has_accumulated && y.has_accumulated && ta.accumulated() == tb.accumulated())
            last_agreed = k;
    }
    if (last_agreed != k) c.parted_for_good = last_agreed + 1;
    c.a = sa.finish(ta.result(), exact, finite);
    c.b = sb.finish(tb.result(), exact, finite);
    return c;
}

}  // namespace probe
