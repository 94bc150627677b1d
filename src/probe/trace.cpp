/*
 * Replays a recursive sum step by step, records what the unit holds after each addition with the
 * exact error and labels for what went wrong, and finds where two configurations part. A
 * unit_stepper does the additions as the unit would, while wide_integer holds differences without
 * rounding, so the errors are exact. Infinities and NaN have no place in a wide_integer, so
 * finiteness is checked before anything is added to one.
 */
#include "trace.h"

#include <algorithm>
#include <cmath>

#include "format.h"
#include "orders.h"
#include "steps.h"
#include "wide_integer.h"

namespace probe {
namespace {

// Labels of one step from `before` + `addend` to `after`, whose exact error
// is `error`.
unsigned labels_of(const unit_stepper& unit, const held_sum& before, double addend,
                   const held_sum& after, const wide_integer& error) {
    // Overflow marks only the step where a finite sum and a finite addend give a non-finite one;
    // later steps that merely carry the infinity along get no label.
    if (!unit.finite(after)) {
        return unit.finite(before) && std::isfinite(addend) ? unsigned{overflow} : 0U;
    }
    unsigned labels = 0;
    // In binary64, 1e20 + 1 leaves the sum at 1e20 with an error of -1: absorbed. An inexact step
    // that does change the sum is partly lost, so the two labels exclude each other.
    if (addend != 0 && unit.same(before, after) && !error.is_zero()) labels |= absorbed;
    if ((labels & absorbed) == 0 && !error.is_zero()) labels |= partly_lost;
    const double old_sum = unit.result(before);
    if (old_sum != 0 && addend != 0 && std::signbit(old_sum) != std::signbit(addend)) {
        const int leading = std::max(unit.top_exponent(before), std::ilogb(addend));
        const double new_sum = unit.result(after);
        // Zero is tested first because it has no leading bit. With 53 bits the limit is 26 places:
        // 1 - (1 - 2^-30) falls from exponent 0 to -30 and is labelled.
        if (new_sum == 0 || unit.top_exponent(after) <= leading - unit.precision() / 2)
            labels |= cancellation;
    }
    if (unit.subnormal(after)) labels |= subnormal;
    return labels;
}

}  // namespace

std::vector<std::string> label_list(unsigned labels) {
    // A label missing from this table would never be shown; its order is the order in the output.
    const std::pair<unsigned, const char*> names[] = {{absorbed, "absorbed"},
                                                      {partly_lost, "partly lost"},
                                                      {cancellation, "cancellation"},
                                                      {overflow, "overflow"},
                                                      {subnormal, "subnormal"}};
    std::vector<std::string> list;
    for (const auto& [bit, name] : names) {
        if ((labels & bit) != 0) list.emplace_back(name);
    }
    return list;
}

// Labels 6 give "partly lost, cancellation"; 0 gives an empty string.
std::string label_text(unsigned labels) {
    std::string text;
    for (const std::string& name : label_list(labels)) {
        if (!text.empty()) text += ", ";
        text += name;
    }
    return text;
}

std::optional<trace> trace_of(const configuration& config, std::span<const double> values) {
    if (config.method != method_kind::recursive) return std::nullopt;
    trace t;
    t.config = config;
    const unit_stepper unit(config.unit);
    held_sum sum;
    for (const std::size_t position : positions_in_order(config.order, config.seed, values)) {
        const double addend = values[position];
        const held_sum next = unit.add(sum, addend);
        trace_step step;
        step.position = position + 1;
        step.addend = addend;
        step.sum_hex = unit.hexadecimal(next);
        step.sum_value = unit.result(next);
        wide_integer error;
        // When this fails the error stays zero, but labels_of then returns on the non-finite sum
        // before looking at it.
        if (unit.finite(next) && unit.finite(sum) && std::isfinite(addend)) {
            unit.add_to(error, next);
            unit.add_to(error, sum, true);
            // The binary64 addend is subtracted, not the value the unit converted it to, so a
            // binary32 step's error includes the loss from narrowing.
            error.add(addend, true);
            step.error = error.hexadecimal();
        } else {
            step.error.assign(1, '-');
        }
        step.labels = labels_of(unit, sum, addend, next, error);
        t.steps.push_back(step);
        sum = next;
    }
    t.result = unit.result(sum);
    // Only x87 register sums round once more on leaving the unit. This extra step has no addend,
    // so its position stays 0.
    if (unit.rounds_at_the_end()) {
        trace_step last;
        last.sum_hex = hexadecimal(t.result);
        last.sum_value = t.result;
        if (unit.finite(sum) && std::isfinite(t.result)) {
            wide_integer error;
            error.add(t.result);
            unit.add_to(error, sum, true);
            last.error = error.hexadecimal();
            if (!error.is_zero()) last.labels |= partly_lost;
        } else {
            last.error.assign(1, '-');
            // The wider exponent range can hold a sum that binary64 cannot: twice the largest
            // finite double is finite in the register and overflows only here.
            if (unit.finite(sum)) last.labels |= overflow;
        }
        if (std::fpclassify(t.result) == FP_SUBNORMAL) last.labels |= subnormal;
        t.final_rounding = last;
    }
    return t;
}

std::size_t first_difference(const configuration& a, const configuration& b,
                             std::span<const double> values) {
    // The running sums as exact numbers, step by step; each stepper in turn,
    // since an x87 one holds the precision control while it lives.
    // An infinite or NaN sum is compared by its binary64 value instead.
    struct running {
        wide_integer exact;
        bool finite = true;
        double value = 0;
    };
    const auto exact_sums = [&](const configuration& config) {
        std::vector<running> sums;
        const unit_stepper unit(config.unit);
        held_sum sum;
        for (const std::size_t position : positions_in_order(config.order, config.seed, values)) {
            sum = unit.add(sum, values[position]);
            running r;
            r.finite = unit.finite(sum);
            r.value = unit.result(sum);
            // A non-finite sum leaves exact at zero, so the comparison below must check the flag
            // before using it.
            if (r.finite) unit.add_to(r.exact, sum);
            sums.push_back(r);
        }
        return sums;
    };
    const std::vector<running> first = exact_sums(a);
    const std::vector<running> second = exact_sums(b);
    for (std::size_t k = 0; k < first.size(); ++k) {
        if (first[k].finite && second[k].finite) {
            // The gap sees bits that result() would round away: after adding 2^-60 to 1, x87-64
            // holds both terms and xmm holds 1, so they differ at step 2.
            wide_integer gap = first[k].exact;
            gap.add(second[k].exact, true);
            // Comparing bits lets identical NaNs count as equal, which == would not.
            if (!gap.is_zero()) return k + 1;
        } else if (first[k].finite != second[k].finite ||
                   std::bit_cast<std::uint64_t>(first[k].value) !=
                       std::bit_cast<std::uint64_t>(second[k].value)) {
            return k + 1;
        }
    }
    return 0;
}

}  // namespace probe
