// One unit's running sum, an addition at a time: for the tools that look at
// every step (traces, every order of a few values).
#pragma once

#include <cstdint>

#include "arith/x87_steps.h"
#include "core/small_exact.h"
#include "core/units.h"
#include "core/wide_integer.h"

namespace probe {

// The running sum as the unit holds it.
struct held_sum {
    double binary64 = 0;       // sse2_binary64 and x87_memory
    float binary32 = 0;        // sse2_binary32
    x87::extended extended{};  // x87_register
};

// Adds as the unit adds. An x87 step sets the unit's precision control and
// puts the caller's back, so steppers of different units can take turns.
class unit_stepper {
public:
    explicit unit_stepper(unit_kind unit) : unit_(facts_of(unit)) {}

    const unit_facts& unit() const { return unit_; }

    held_sum add(const held_sum& sum, double x) const;
    // The same under the precision control in force, for a caller that
    // holds the unit's own (precision_scope) across many steps: the search
    // of every order, where setting it each step would double the cost.
    held_sum add_at_held_precision(const held_sum& sum, double x) const;
    // The binary64 result: an x87 sum rounded once, a binary32 one widened.
    double result(const held_sum& sum) const;

    bool same(const held_sum& a, const held_sum& b) const;
    // Every bit the unit holds, so that equal bits are the same sum with the
    // same future: the x87 register whole, a binary32 or binary64 pattern.
    struct held_bits {
        std::uint64_t low = 0;
        std::uint16_t high = 0;
        bool operator==(const held_bits&) const = default;
    };
    held_bits bits(const held_sum& sum) const;
    bool finite(const held_sum& sum) const;
    bool subnormal(const held_sum& sum) const;
    // The place of the leading bit, for finite nonzero sums.
    int top_exponent(const held_sum& sum) const;

    // Adds or subtracts a finite sum exactly.
    void add_to(wide_integer& exact, const held_sum& sum, bool subtract = false) const;
    // The same finite sum as a term of a small exact amount; false for an
    // x87 register with bits below 2^-1074, which add_to drops.
    bool term_of(const held_sum& sum, exact_term& out, bool subtract) const;

private:
    const unit_facts& unit_;
};

}  // namespace probe
