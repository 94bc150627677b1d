// A sum one addition at a time: what the unit holds after each step, and the
// exact rounding error of every step, as numbers; output writes them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/configuration.h"
#include "core/orders.h"
#include "core/small_exact.h"
#include "core/steps.h"
#include "core/wide_integer.h"

namespace probe {

enum label : unsigned {
    absorbed = 1,      // the addend was lost whole
    partly_lost = 2,   // some of it was lost
    cancellation = 4,  // the sum lost at least half its leading bits to a subtraction
    overflow = 8,
    subnormal = 16,
    flushed = 32,  // flush-to-zero units: the addend read as 0, or the sum became 0
};

struct trace_step {
    std::size_t position = 0;  // of the addend in the input, from 1
    double addend = 0;
    held_sum sum;            // the running sum as the unit holds it
    double sum_value = 0;    // and rounded to binary64, for reading
    bool has_error = false;  // false where an operand or the sum is not finite
    wide_integer error;      // (new sum) - (old sum) - addend, exactly
    // The running sum less the real sum of the values added so far: every
    // step's error up to this one, exactly, where each has one.
    bool has_accumulated = false;
    wide_integer accumulated;
    unsigned labels = 0;
};

// A step as a summary of errors needs it: its error ranked, not written.
struct step_error {
    std::size_t position = 0;  // from 1
    double addend = 0;
    bool has_error = false;
    bool zero = true;  // the error, where it has one
    bool has_accumulated = false;
    // magnitude_rank of the error, and a bound on its first part that
    // costs less; the error itself. Each made only where it is asked for.
    std::pair<int, double> rank() const { return small ? small_error.rank() : wide_rank; }
    int rank_bound() const { return small ? small_error.rank_bound() : wide_rank.first; }
    wide_integer error() const;

private:
    friend class tracer;
    std::pair<int, double> wide_rank;
    bool small = true;
    small_exact small_error;
    wide_integer wide_error;
};

// The rounding of a unit's wider sum to binary64 at the end.
struct final_rounding {
    double result = 0;
    bool has_error = false;
    wide_integer error;  // result - the unit's sum, exactly
    unsigned labels = 0;
};

// Whether a configuration's additions form one chain: the recursive method.
bool traceable(const configuration& config);

// The steps of a traceable configuration, made one at a time so that a
// trace of any length takes constant memory beside the values.
class tracer {
public:
    // `positions`, the configuration's order, may be given when the caller
    // has it already; it must outlive the tracer.
    tracer(const configuration& config, std::span<const double> values);
    tracer(const configuration& config, std::span<const double> values,
           const order_positions& positions);
    // It may refer to positions of its own.
    tracer(const tracer&) = delete;
    tracer& operator=(const tracer&) = delete;

    const configuration& config() const { return config_; }
    const unit_stepper& unit() const { return unit_; }

    // The next step into `step`; false once every value is added. Without
    // `errors`, only the position, addend and sums are made: a diff shows
    // no more, and an exact error costs most of a step.
    bool next(trace_step& step, bool errors = true);
    // The same step as a summary takes it: the error's rank, and the
    // accumulated error kept here (accumulated()), where a step's own
    // error fits a small_exact, as nearly every one does.
    bool next(step_error& step);
    const wide_integer& accumulated() const { return accumulated_; }
    // Adds the values not stepped through yet, for the result alone.
    void finish();
    // Once every value is added: the result, and its final rounding where
    // the unit has one.
    double result() const { return unit_.result(sum_); }
    std::optional<final_rounding> last_rounding() const;

private:
    // Addends read a block at a time: a sorted or shuffled order reads the
    // values out of place, and a loop of loads alone keeps many of them
    // under way, where the steps' long chain kept few (a sixth of a diff of
    // two sorted orders waited on them, fetched ahead or not).
    static constexpr std::size_t gathered_values = 256;
    void gather();
    struct taken {
        std::size_t position;  // from 1
        double addend;
        held_sum next;
    };
    std::optional<taken> advance();
    void add_error(const held_sum& next, double addend, wide_integer& out) const;

    configuration config_;
    unit_stepper unit_;
    std::span<const double> values_;
    std::optional<order_positions> own_positions_;
    const order_positions& positions_;
    std::size_t done_ = 0;
    std::array<double, gathered_values> gathered_{};  // the addends from step gathered_from_
    std::size_t gathered_from_ = 0;
    std::size_t gathered_to_ = 0;
    held_sum sum_;
    bool accumulating_ = true;  // no step has lacked an error yet
    wide_integer accumulated_;
};

// The steps of a trace with the largest errors in magnitude, at most
// `count`, largest first (the earlier step first among equals), and the
// share of the whole error (the result less the exact sum) they carry.
struct worst_steps {
    std::vector<std::pair<std::size_t, trace_step>> steps;  // step number, from 1
    std::optional<double> share;  // none where a step has no error, or the whole is 0
};

// Runs `t` to its end, holding no more than `count` steps.
worst_steps worst_of(tracer& t, std::size_t count);

// An exact amount's magnitude as (binary exponent, fraction), to rank by.
std::pair<int, double> magnitude_rank(const wide_integer& x);

// The first step, counting from 1, after which the two running sums differ
// as real numbers; 0 when they never do. Both sums advance together and
// stop where they part.
std::size_t first_difference(const configuration& a, const configuration& b,
                             std::span<const double> values);
// The same with each configuration's order as positions_in_order gives it.
std::size_t first_difference(const configuration& a, const order_positions& first_order,
                             const configuration& b, const order_positions& second_order,
                             std::span<const double> values);

}  // namespace probe
