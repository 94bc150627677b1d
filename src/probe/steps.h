// One unit's running sum, an addition at a time: for the tools that look at
// every step (traces, every order of a few values).
#pragma once

#include <optional>
#include <string>

#include "configuration.h"
#include "wide_integer.h"
#include "x87_precision.h"
#include "x87_steps.h"

namespace probe {

// The running sum as the unit holds it.
struct held_sum {
    double binary64 = 0;       // xmm and x87-64-spill
    float binary32 = 0;        // float
    x87::extended extended{};  // x87-64, x87-53, x87-24
};

// Adds as the unit adds. An x87 unit's precision control is set while the
// stepper lives and put back after.
class unit_stepper {
public:
    explicit unit_stepper(unit_kind unit);

    held_sum add(const held_sum& sum, double x) const;
    // The binary64 result: an x87 sum rounded once, a binary32 one widened.
    double result(const held_sum& sum) const;
    // Whether result() rounds at all.
    bool rounds_at_the_end() const;

    bool same(const held_sum& a, const held_sum& b) const;
    bool finite(const held_sum& sum) const;
    bool subnormal(const held_sum& sum) const;
    // The place of the leading bit, for finite nonzero sums.
    int top_exponent(const held_sum& sum) const;
    // Significand bits of an addition's result.
    int precision() const;

    void add_to(wide_integer& exact, const held_sum& sum, bool subtract = false) const;
    // Every bit as the unit holds it, in hexadecimal: the x87's 64-bit
    // significand whole.
    std::string hexadecimal(const held_sum& sum) const;

private:
    unit_kind unit_;
    std::optional<x87::precision_scope> precision_;
};

}  // namespace probe
