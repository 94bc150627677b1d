/*
 * Replays a recursive sum one addition at a time in its configuration's order and measures what
 * each step lost to rounding. A tracer takes the next addend, makes the new sum on its unit,
 * subtracts the old sum and the addend in exact arithmetic, and only then moves its own sum
 * forward. Errors accumulate until a step has none to give, and from there on no total is offered.
 * On top of this, worst_of runs a tracer to its end for the largest errors, while first_difference
 * steps two units side by side without one.
 */
#include "core/trace.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>

#include "core/orders.h"

namespace probe {
namespace {

// Labels of one step from `before` + `addend` to `after`, whose exact error
// is `error`.
unsigned labels_of(const unit_stepper& unit, const held_sum& before, double addend,
                   const held_sum& after, const wide_integer& error) {
    // Overflow is charged to the step that leaves the finite range; later steps from an infinite
    // or NaN sum get no label.
    if (!unit.finite(after)) {
        return unit.finite(before) && std::isfinite(addend) ? unsigned{overflow} : 0U;
    }
    unsigned labels = 0;
    // In binary64, 2^53 + 1 stays 2^53 with error -1 and is absorbed; 2^53 + 3 becomes 2^53 + 4
    // with error 1 and is partly lost.
    if (addend != 0 && unit.same(before, after) && !error.is_zero()) labels |= absorbed;
    if ((labels & absorbed) == 0 && !error.is_zero()) labels |= partly_lost;
    const double old_sum = unit.result(before);
    if (old_sum != 0 && addend != 0 && std::signbit(old_sum) != std::signbit(addend)) {
        // Cancellation means the leading bit fell by at least half the precision. With precision
        // 53 that is 26 places: 1 - (1 - 2^-30) leaves 2^-30, a fall of 30. A zero sum is tested
        // first because it has no leading bit.
        const int leading = std::max(unit.top_exponent(before), std::ilogb(addend));
        const double new_sum = unit.result(after);
        if (new_sum == 0 || unit.top_exponent(after) <= leading - unit.unit().precision / 2)
            labels |= cancellation;
    }
    if (unit.subnormal(after)) labels |= subnormal;
    // A subnormal addend reads as 0; a sum that is 0 with an error was a
    // nonzero result below the smallest normal, made 0.
    const unit_facts& facts = unit.unit();
    if (facts.flushes() && ((addend != 0 && std::fabs(addend) < facts.flush_floor) ||
                            (unit.result(after) == 0 && !error.is_zero())))
        labels |= flushed;
    return labels;
}

}  // namespace

// Copies the next block of addends in summing order. It starts at done_, so it must run only once
// the previous block is used up; the last block may be short.
void tracer::gather() {
    gathered_from_ = done_;
    gathered_to_ = std::min(positions_.size(), done_ + gathered_values);
    for (std::size_t k = gathered_from_; k < gathered_to_; ++k)
        gathered_[k - gathered_from_] = values_[positions_[k]];
}

// (next sum) - (the sum so far) - addend, exactly, into `out`.
void tracer::add_error(const held_sum& next, double addend, wide_integer& out) const {
    unit_.add_to(out, next);
    unit_.add_to(out, sum_, true);
    out.add(addend, true);
}

bool traceable(const configuration& config) { return config.method == method_kind::recursive; }

tracer::tracer(const configuration& config, std::span<const double> values)
    : config_(config),
      unit_(config.unit),
      values_(values),
      own_positions_(std::in_place, config.order, config.seed, values),
      positions_(*own_positions_) {}

tracer::tracer(const configuration& config, std::span<const double> values,
               const order_positions& positions)
    : config_(config), unit_(config.unit), values_(values), positions_(positions) {}

// The next addend and the sum it makes, the sum so far left as it is.
std::optional<tracer::taken> tracer::advance() {
    // The end is tested before gathering, so a new block holds at least one value.
    if (done_ == positions_.size()) return std::nullopt;
    if (done_ == gathered_to_) gather();
    const double addend = gathered_[done_ - gathered_from_];
    const std::uint32_t at = positions_[done_++];
    return taken{std::size_t{at} + 1, addend, unit_.add(sum_, addend)};
}

bool tracer::next(trace_step& step, bool errors) {
    const auto took = advance();
    if (!took) return false;
    const auto& [position, addend, next] = *took;
    step.position = position;
    step.addend = addend;
    step.sum = next;
    step.sum_value = unit_.result(next);
    // Without errors, step.error and step.accumulated keep their earlier contents, so the flags
    // must be read first. Accumulation stays off for later calls, even those that ask for errors.
    if (!errors) {
        // The accumulated error is lost with the step's.
        accumulating_ = false;
        step.has_error = step.has_accumulated = false;
        step.labels = 0;
        sum_ = next;
        return true;
    }
    step.error = wide_integer{};
    step.has_error = unit_.finite(next) && unit_.finite(sum_) && std::isfinite(addend);
    if (step.has_error) add_error(next, addend, step.error);
    accumulating_ = accumulating_ && step.has_error;
    if (accumulating_) accumulated_.add(step.error);
    step.has_accumulated = accumulating_;
    step.accumulated = accumulated_;
    step.labels = labels_of(unit_, sum_, addend, next, step.error);
    sum_ = next;
    return true;
}

bool tracer::next(step_error& step) {
    const auto took = advance();
    if (!took) return false;
    const auto& [position, addend, next] = *took;
    step.position = position;
    step.addend = addend;
    step.has_error = unit_.finite(next) && unit_.finite(sum_) && std::isfinite(addend);
    step.small = true;
    step.zero = true;
    if (step.has_error) {
        std::array<exact_term, 3> terms;
        terms[2] = term_of(addend, true);
        // The small form is tried first. If the new or the old sum does not fit a term, or the
        // three terms do not fit together, the same error is worked out in the wide form instead.
        step.small = unit_.term_of(next, terms[0], false) && unit_.term_of(sum_, terms[1], true) &&
                     step.small_error.sum_of(terms);
        if (step.small) {
            step.zero = step.small_error.is_zero();
        } else {
            step.wide_error = wide_integer{};
            add_error(next, addend, step.wide_error);
            step.zero = step.wide_error.is_zero();
            step.wide_rank = magnitude_rank(step.wide_error);
        }
    }
    accumulating_ = accumulating_ && step.has_error;
    if (accumulating_ && !step.zero) {
        if (step.small) {
            step.small_error.add_to(accumulated_);
        } else {
            accumulated_.add(step.wide_error);
        }
    }
    step.has_accumulated = accumulating_;
    sum_ = next;
    return true;
}

wide_integer step_error::error() const {
    if (!small) return wide_error;
    wide_integer out;
    small_error.add_to(out);
    return out;
}

// The remaining additions measure nothing, so accumulated_ does not cover them.
void tracer::finish() {
    for (; done_ < positions_.size(); ++done_) sum_ = unit_.add(sum_, values_[positions_[done_]]);
}

std::optional<final_rounding> tracer::last_rounding() const {
    if (!unit_.unit().rounds_at_the_end()) return std::nullopt;
    final_rounding last;
    last.result = result();
    if (unit_.finite(sum_) && std::isfinite(last.result)) {
        last.has_error = true;
        last.error.add(last.result);
        unit_.add_to(last.error, sum_, true);
        if (!last.error.is_zero()) last.labels |= partly_lost;
    } else if (unit_.finite(sum_)) {
        // A register can hold 2^1024, which is infinite as a binary64 value, so the overflow can
        // happen in this last rounding alone.
        last.labels |= overflow;
    }
    if (std::fpclassify(last.result) == FP_SUBNORMAL) last.labels |= subnormal;
    return last;
}

namespace {}  // namespace

// Pairs compare by exponent, then by a fraction in [0.5, 1): 6 gives {3, 0.75} and ranks above 5
// at {3, 0.625}. Zero gets the lowest exponent and ranks below all else.
std::pair<int, double> magnitude_rank(const wide_integer& x) {
    double d = 0;
    int scale = 0;
    x.approximate(d, scale);
    if (d == 0) return {std::numeric_limits<int>::min(), 0};
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(d), &exponent);
    return {exponent + scale, fraction};
}

namespace {

// The scales are applied after the division, so amounts outside double's range still give a ratio.
// `whole` must not be zero.
double ratio_of(const wide_integer& part, const wide_integer& whole) {
    double p = 0;
    double w = 0;
    int part_scale = 0;
    int whole_scale = 0;
    part.approximate(p, part_scale);
    whole.approximate(w, whole_scale);
    return std::ldexp(p / w, part_scale - whole_scale);
}

}  // namespace

worst_steps worst_of(tracer& t, std::size_t count) {
    using entry = std::pair<std::size_t, trace_step>;
    // Kept in order, largest first: the earlier of equals stays ahead.
    std::vector<std::pair<std::pair<int, double>, entry>> kept;
    trace_step step;
    bool every_error = true;
    for (std::size_t k = 1; t.next(step); ++k) {
        every_error = every_error && step.has_error;
        if (!step.has_error || count == 0) continue;
        const auto key = magnitude_rank(step.error);
        // An error that only equals the smallest kept is dropped, which leaves the earlier step in
        // place.
        if (kept.size() == count && !(kept.back().first < key)) continue;
        const auto at =
            std::upper_bound(kept.begin(), kept.end(), key,
                             [](const auto& wanted, const auto& e) { return e.first < wanted; });
        kept.insert(at, {key, {k, step}});
        if (kept.size() > count) kept.pop_back();
    }
    worst_steps out;
    for (auto& [key, e] : kept) out.steps.push_back(std::move(e));
    if (!every_error) return out;
    // The call that ended the loop left `step` alone, so this is the total after the last
    // addition.
    wide_integer whole = step.accumulated;
    if (const auto last = t.last_rounding()) {
        if (!last->has_error) return out;
        whole.add(last->error);
    }
    if (whole.is_zero()) return out;
    wide_integer part;
    // Errors are added with their signs, so the share can pass 1 or be negative: of errors 3 and
    // -2 with one step kept, the part is 3, the whole 1 and the share 3.
    for (const auto& [number, s] : out.steps) part.add(s.error);
    out.share = ratio_of(part, whole);
    return out;
}

std::size_t first_difference(const configuration& a, const configuration& b,
                             std::span<const double> values) {
    const order_positions first(a.order, a.seed, values);
    return first_difference(
        a, first, b, order_positions(b.order, b.seed, values, a.order, a.seed, first), values);
}

std::size_t first_difference(const configuration& a, const order_positions& first_order,
                             const configuration& b, const order_positions& second_order,
                             std::span<const double> values) {
    const unit_stepper first(a.unit);
    const unit_stepper second(b.unit);
    held_sum x;
    held_sum y;
    for (std::size_t k = 0; k < values.size(); ++k) {
        x = first.add(x, values[first_order[k]]);
        y = second.add(y, values[second_order[k]]);
        const bool finite_x = first.finite(x);
        const bool finite_y = second.finite(y);
        if (finite_x && finite_y) {
            // The held sums are compared exactly, not their results: 2^53 + 1 in a 64-bit register
            // differs from 2^53 in binary64, though both give the same double. Zeros of either
            // sign count as equal.
            wide_integer gap;
            first.add_to(gap, x);
            second.add_to(gap, y, true);
            if (!gap.is_zero()) return k + 1;
        } else if (finite_x != finite_y || std::bit_cast<std::uint64_t>(first.result(x)) !=
                                               std::bit_cast<std::uint64_t>(second.result(y))) {
            // An infinite or NaN sum is compared by its binary64 value.
            return k + 1;
        }
    }
    return 0;
}

}  // namespace probe
