/*
 * Builds the object that keeps one configuration's sum between pieces, choosing first by the
 * unit's kernel and then, for the SSE2 kernels, by the method. Each add puts the unit's mode in
 * force for its whole call and carries the state on from the last piece, so pieces must come in
 * the order they are to be summed. The two and four sums at the end do the same for several
 * sequences in one pass, and take only configurations that sums_alongside accepts.
 */
#include "core/running_sum.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "arith/x87_steps.h"
#include "arith/xmm_ops.h"
#include "arith/xmm_steps.h"
#include "core/compiled_loops.h"
#include "core/library_reductions.h"
#include "core/methods.h"
#include "core/partitioned.h"
#include "core/unit_scope.h"

namespace probe {
namespace {

// The kernels count in 32 bits: `size` values are added a run of at most
// that many at a time, from each position `at`.
template <class Run>
void in_kernel_runs(std::size_t size, Run run) {
    // With 5,000,000,000 values the runs start at 0, 2147483647 and 4294967294, and the last has
    // 705032706. The minimum is taken in size_t, so the cast to 32 bits always fits; a size of 0
    // makes no run.
    constexpr std::size_t most = std::numeric_limits<std::int32_t>::max();
    for (std::size_t at = 0; at < size; at += most) {
        run(at, static_cast<std::int32_t>(std::min(size - at, most)));
    }
}

// A method's state from methods.h, on an SSE2 unit, in the unit's MXCSR mode.
template <class State>
class method_sum final : public running_sum {
public:
    // The arguments after the unit go to the state's constructor as they are. Only a reference to
    // the unit's facts is kept, so they must outlive the sum.
    template <class... Arguments>
    explicit method_sum(const unit_facts& unit, Arguments... arguments)
        : unit_(unit), state_(arguments...) {}
    void add(std::span<const double> values) override {
        const unit_scope scope(unit_);
        state_.add(values);
    }
    // The scope is needed here too: any arithmetic the state leaves for its result, and the
    // widening of a binary32 sum, run in the same mode as the additions.
    double result() const override {
        const unit_scope scope(unit_);
        return static_cast<double>(state_.result());
    }

private:
    const unit_facts& unit_;
    State state_;
};

// The x87 units' running sum, held whole between pieces: the register's
// 80 bits, or the binary64 it is spilled to.
class x87_sum final : public running_sum {
public:
    explicit x87_sum(const unit_facts& unit) : unit_(unit) {}
    void add(std::span<const double> values) override {
        // It sets the unit's mode until the return.
        // cppcheck-suppress unreadVariable
        const unit_scope scope(unit_);
        in_kernel_runs(values.size(), [&](std::size_t at, std::int32_t count) {
            // The kernel is fixed for the object's life, so only one of stored_ and register_ ever
            // changes. Each run starts from the sum the last one returned, which makes the cuts
            // between runs invisible in the result.
            if (unit_.kernel == kernel_kind::x87_memory) {
                stored_ = x87::add_run_stored(stored_, values.data() + at, count);
            } else {
                register_ = x87::add_run(register_, values.data() + at, count);
            }
        });
    }
    // The register is rounded to binary64 only in the value returned, not in the state, so a
    // result read partway does not disturb later additions.
    double result() const override {
        return unit_.kernel == kernel_kind::x87_memory ? stored_ : x87::to_binary64(register_);
    }

private:
    const unit_facts& unit_;
    x87::extended register_{};  // +0
    double stored_ = 0;
};

// Unit must be the arithmetic of c.unit's kernel, as running_sum_of picks it; the facts passed
// beside it give the mode. Only the partitioned and library states receive the count.
template <class Unit>
std::unique_ptr<running_sum> method_state(const configuration& c, std::size_t count) {
    const unit_facts& unit = facts_of(c.unit);
    switch (c.method) {
        case method_kind::recursive:
            return std::make_unique<method_sum<recursive_state<Unit>>>(unit);
        case method_kind::pairwise:
            return std::make_unique<method_sum<pairwise_state<Unit>>>(unit);
        case method_kind::kahan:
            return std::make_unique<method_sum<kahan_state<Unit>>>(unit);
        case method_kind::neumaier:
            return std::make_unique<method_sum<neumaier_state<Unit>>>(unit);
        case method_kind::lanes:
            return std::make_unique<method_sum<lanes_state<Unit>>>(unit, std::size_t{c.lanes});
        case method_kind::compiled:
            return std::make_unique<method_sum<compiled_loop_state<Unit>>>(unit, c.loop);
        case method_kind::partitioned:
            return std::make_unique<method_sum<partitioned_sum_state<Unit>>>(unit, c.partition,
                                                                             c.threads, count);
        case method_kind::library:
            // The count is passed for every library, though needs_count asks for a true one only
            // where packet_bytes is not 0; streamed_analysis passes 0 for the others.
            return std::make_unique<method_sum<library_state<Unit>>>(
                unit, c.library, unit.sse_lanes(), std::size_t{c.head}, count);
    }
    return nullptr;
}

}  // namespace

// On the x87 kernels the method and the count are not looked at: the values are added one at a
// time whatever the configuration names.
std::unique_ptr<running_sum> running_sum_of(const configuration& config, std::size_t count) {
    const unit_facts& unit = facts_of(config.unit);
    switch (unit.kernel) {
        case kernel_kind::sse2_binary64:
            return method_state<xmm::binary64>(config, count);
        case kernel_kind::sse2_binary32:
            return method_state<xmm::binary32>(config, count);
        case kernel_kind::x87_register:
        case kernel_kind::x87_memory:
            return std::make_unique<x87_sum>(unit);
    }
    return nullptr;
}

// The library's facts are looked up only when the method is library, since the other methods give
// that field no meaning here.
bool needs_count(const configuration& config) {
    return config.method == method_kind::partitioned ||
           (config.method == method_kind::library && facts_of(config.library).packet_bytes != 0);
}

// The classes below branch two ways, x87_register or else binary64 in xmm_. A kernel let through
// here beyond these two would be added as plain binary64.
bool sums_alongside(const configuration& config) {
    const kernel_kind kernel = facts_of(config.unit).kernel;
    return config.method == method_kind::recursive &&
           (kernel == kernel_kind::x87_register || kernel == kernel_kind::sse2_binary64);
}

two_running_sums::two_running_sums(const configuration& config) : unit_(facts_of(config.unit)) {}

// second points at the value to be added first and carries no length: first.size() values must be
// readable from it in the direction of the step. For the reverse of an array of n values it is the
// address of element n - 1, with a step of -1.
void two_running_sums::add(std::span<const double> first, const double* second,
                           std::int32_t second_step) {
    // It sets the unit's mode until the return.
    // cppcheck-suppress unreadVariable
    const unit_scope scope(unit_);
    in_kernel_runs(first.size(), [&](std::size_t at, std::int32_t count) {
        // Both factors are made signed before multiplying, so that a step of -1 moves the start of
        // a later run back: the second run begins 2147483647 values below second.
        const double* second_at =
            second + static_cast<std::ptrdiff_t>(second_step) * static_cast<std::ptrdiff_t>(at);
        if (unit_.kernel == kernel_kind::x87_register) {
            x87::add_two_runs(registers_, first.data() + at, second_at, second_step, count);
        } else {
            xmm::add_two_runs(xmm_, first.data() + at, second_at, second_step, count);
        }
    });
}

// Only the array of the unit's kernel has been added to; the other still holds its zeros.
std::array<double, 2> two_running_sums::results() const {
    if (unit_.kernel != kernel_kind::x87_register) return {xmm_[0], xmm_[1]};
    return {x87::to_binary64(registers_[0]), x87::to_binary64(registers_[1])};
}

four_running_sums::four_running_sums(const configuration& config) : unit_(facts_of(config.unit)) {}

void four_running_sums::add(const std::array<std::span<const double>, 4>& pieces) {
    // It sets the unit's mode until the return.
    // cppcheck-suppress unreadVariable
    const unit_scope scope(unit_);
    // The run lengths come from pieces[0] alone, so each of the other pieces must hold at least as
    // many values.
    in_kernel_runs(pieces[0].size(), [&](std::size_t at, std::int32_t count) {
        const double* const runs[4] = {pieces[0].data() + at, pieces[1].data() + at,
                                       pieces[2].data() + at, pieces[3].data() + at};
        if (unit_.kernel == kernel_kind::x87_register) {
            x87::add_four_runs(registers_, runs, count);
        } else {
            xmm::add_four_runs(xmm_, runs, count);
        }
    });
}

// The results stand in the order of the pieces given to add.
std::array<double, 4> four_running_sums::results() const {
    if (unit_.kernel != kernel_kind::x87_register) return {xmm_[0], xmm_[1], xmm_[2], xmm_[3]};
    return {x87::to_binary64(registers_[0]), x87::to_binary64(registers_[1]),
            x87::to_binary64(registers_[2]), x87::to_binary64(registers_[3])};
}

}  // namespace probe
