/*
 * Moves one running sum along by single additions on a chosen arithmetic unit, and reads that sum
 * back as a double, as raw bits or as exact amounts. The unit's kernel decides which one field of
 * held_sum is live; each method picks the same field, and add leaves the others zero. A caller
 * passes each returned sum into the next add, and takes rounding errors through add_to or term_of,
 * which do not round.
 */
#include "core/steps.h"

#include <bit>
#include <cmath>

#include "arith/xmm_ops.h"
#include "core/unit_scope.h"

namespace probe {
namespace {

constexpr int extended_bias = 16383;

bool in_register(const unit_facts& unit) { return unit.kernel == kernel_kind::x87_register; }

// An x87 register image exactly: significand * 2^(exponent - 16383 - 63),
// its position in a wide integer (bit 0 is 2^-1074) below 0 where it holds
// bits below 2^-1074.
exact_term extended_term(const x87::extended& x, bool subtract) {
    // The significand is an integer with its leading bit at 63, hence the extra 63. For 1.0 it is
    // 2^63 with exponent field 16383, so the position is 1011, and 2^63 * 2^(1011 - 1074) is 1.
    return {x.significand, (x.sign_exponent & 0x7FFF) - extended_bias - 63 + 1074,
            ((x.sign_exponent & 0x8000) != 0) != subtract};
}

void add_extended(wide_integer& exact, const x87::extended& x, bool subtract) {
    exact_term t = extended_term(x, subtract);
    // A zero has exponent field 0 and so a position far below -63; returning here keeps the shift
    // below from reaching 64, where it would be undefined.
    if (t.significand == 0) return;
    // The smallest nonzero sum, 2^-1074, is 2^63 at position -63, which the shift turns into 1 at
    // position 0.
    if (t.position < 0) {
        // Sums of binary64 values have no bits below 2^-1074.
        t.significand >>= -t.position;
        t.position = 0;
    }
    exact.add_shifted(t.significand, t.position, t.negative);
}

}  // namespace

held_sum unit_stepper::add(const held_sum& sum, double x) const {
    if (!unit_scope::needed(unit_)) return add_at_held_precision(sum, x);
    // It sets the unit's mode until the return.
    // cppcheck-suppress unreadVariable
    const unit_scope scope(unit_);
    return add_at_held_precision(sum, x);
}

held_sum unit_stepper::add_at_held_precision(const held_sum& sum, double x) const {
    held_sum out;
    switch (unit_.kernel) {
        case kernel_kind::sse2_binary64:
            out.binary64 = xmm::binary64::add(sum.binary64, x);
            break;
        case kernel_kind::sse2_binary32:
            // The addend becomes binary32 before the addition, so an exact error taken against x
            // also holds what that conversion lost.
            out.binary32 = xmm::binary32::add(sum.binary32, xmm::binary32::from(x));
            break;
        case kernel_kind::x87_memory:
            out.binary64 = x87::add_stored(sum.binary64, x);
            break;
        case kernel_kind::x87_register:
            out.extended = x87::add(sum.extended, x);
            break;
    }
    return out;
}

double unit_stepper::result(const held_sum& sum) const {
    if (unit_.kernel == kernel_kind::sse2_binary32) return sum.binary32;
    if (in_register(unit_)) return x87::to_binary64(sum.extended);
    return sum.binary64;
}

// The register is compared by its bits, so +0 and -0 differ there; the other units compare by
// value, where the two zeros are equal and a NaN equals nothing.
bool unit_stepper::same(const held_sum& a, const held_sum& b) const {
    if (unit_.kernel == kernel_kind::sse2_binary32) return a.binary32 == b.binary32;
    if (in_register(unit_)) {
        return a.extended.significand == b.extended.significand &&
               a.extended.sign_exponent == b.extended.sign_exponent;
    }
    return a.binary64 == b.binary64;
}

unit_stepper::held_bits unit_stepper::bits(const held_sum& sum) const {
    switch (unit_.kernel) {
        case kernel_kind::sse2_binary32:
            return {std::bit_cast<std::uint32_t>(sum.binary32), 0};
        case kernel_kind::x87_register:
            return {sum.extended.significand, sum.extended.sign_exponent};
        case kernel_kind::sse2_binary64:
        case kernel_kind::x87_memory:
            break;
    }
    return {std::bit_cast<std::uint64_t>(sum.binary64), 0};
}

bool unit_stepper::finite(const held_sum& sum) const {
    if (unit_.kernel == kernel_kind::sse2_binary32) return std::isfinite(sum.binary32);
    if (in_register(unit_)) return (sum.extended.sign_exponent & 0x7FFF) != 0x7FFF;
    return std::isfinite(sum.binary64);
}

bool unit_stepper::subnormal(const held_sum& sum) const {
    if (unit_.kernel == kernel_kind::sse2_binary32)
        return std::fpclassify(sum.binary32) == FP_SUBNORMAL;
    if (in_register(unit_)) return false;  // sums of binary64 values stay far above its range
    return std::fpclassify(sum.binary64) == FP_SUBNORMAL;
}

int unit_stepper::top_exponent(const held_sum& sum) const {
    if (unit_.kernel == kernel_kind::sse2_binary32) return std::ilogb(sum.binary32);
    if (in_register(unit_)) {
        // A leading bit at 63 takes nothing off, so 1.0 gives 0; each leading zero of the
        // significand lowers the place by one.
        return (sum.extended.sign_exponent & 0x7FFF) - extended_bias -
               std::countl_zero(sum.extended.significand);
    }
    return std::ilogb(sum.binary64);
}

void unit_stepper::add_to(wide_integer& exact, const held_sum& sum, bool subtract) const {
    if (unit_.kernel == kernel_kind::sse2_binary32) {
        exact.add(static_cast<double>(sum.binary32), subtract);
    } else if (in_register(unit_)) {
        add_extended(exact, sum.extended, subtract);
    } else {
        exact.add(sum.binary64, subtract);
    }
}

bool unit_stepper::term_of(const held_sum& sum, exact_term& out, bool subtract) const {
    if (unit_.kernel == kernel_kind::sse2_binary32) {
        out = probe::term_of(static_cast<double>(sum.binary32), subtract);
    } else if (!in_register(unit_)) {
        out = probe::term_of(sum.binary64, subtract);
    } else {
        out = extended_term(sum.extended, subtract);
        // A zero's position is negative too, but it has no bits to lose, so it is moved to 0
        // rather than refused below.
        if (out.significand == 0) out.position = 0;
        if (out.position < 0) return false;  // bits that add_extended drops
    }
    return true;
}

}  // namespace probe
