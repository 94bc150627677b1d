/*
 * Performs one addition at a time in the arithmetic of a chosen unit and answers questions about
 * the sum it holds. A sum lives in just one member of held_sum, picked by the unit; the others
 * stay zero, so each query branches on the unit before it reads anything. Callers begin with a
 * zero held_sum, feed each result of add() into the next call, and need the stepper alive
 * throughout, because x87 additions depend on the precision control it holds.
 */
#include "steps.h"

#include <cmath>
#include <cstdio>

#include "format.h"
#include "xmm_ops.h"

namespace probe {
namespace {

// x87_64_spill is left out on purpose: its sum goes back to binary64 after every addition, so it
// is read from the binary64 member like an xmm sum.
bool is_x87_register(unit_kind unit) {
    return unit == unit_kind::x87_64 || unit == unit_kind::x87_53 || unit == unit_kind::x87_24;
}

std::uint16_t precision_of(unit_kind unit) {
    switch (unit) {
        case unit_kind::x87_53:
            return x87::precision_53_bits;
        case unit_kind::x87_24:
            return x87::precision_24_bits;
        default:
            return x87::precision_64_bits;
    }
}

constexpr int extended_bias = 16383;

}  // namespace

// The scope is created only for units that compute on the x87, spill included; for xmm and
// binary32 the optional stays empty and the control word is not touched.
unit_stepper::unit_stepper(unit_kind unit) : unit_(unit) {
    if (is_x87_register(unit) || unit == unit_kind::x87_64_spill)
        precision_.emplace(precision_of(unit));
}

held_sum unit_stepper::add(const held_sum& sum, double x) const {
    held_sum out;
    switch (unit_) {
        case unit_kind::xmm:
            out.binary64 = xmm::binary64::add(sum.binary64, x);
            break;
        case unit_kind::binary32:
            // The addend is narrowed to binary32 first, so one step can round twice: once in the
            // conversion and once in the addition.
            out.binary32 = xmm::binary32::add(sum.binary32, xmm::binary32::from(x));
            break;
        case unit_kind::x87_64_spill:
            out.binary64 = x87::add_stored(sum.binary64, x);
            break;
        // The three x87 register units share one addition; the precision control set in the
        // constructor is what makes them differ.
        default:
            out.extended = x87::add(sum.extended, x);
            break;
    }
    return out;
}

double unit_stepper::result(const held_sum& sum) const {
    if (unit_ == unit_kind::binary32) return sum.binary32;
    if (is_x87_register(unit_)) return x87::to_binary64(sum.extended);
    return sum.binary64;
}

bool unit_stepper::rounds_at_the_end() const { return is_x87_register(unit_); }

bool unit_stepper::same(const held_sum& a, const held_sum& b) const {
    if (unit_ == unit_kind::binary32) return a.binary32 == b.binary32;
    if (is_x87_register(unit_)) {
        // Compared bit by bit, so zeros of opposite sign differ here, while the == used for the
        // other units treats them as equal.
        return a.extended.significand == b.extended.significand &&
               a.extended.sign_exponent == b.extended.sign_exponent;
    }
    return a.binary64 == b.binary64;
}

bool unit_stepper::finite(const held_sum& sum) const {
    if (unit_ == unit_kind::binary32) return std::isfinite(sum.binary32);
    // An exponent field of all ones means infinity or NaN.
    if (is_x87_register(unit_)) return (sum.extended.sign_exponent & 0x7FFF) != 0x7FFF;
    return std::isfinite(sum.binary64);
}

bool unit_stepper::subnormal(const held_sum& sum) const {
    if (unit_ == unit_kind::binary32) return std::fpclassify(sum.binary32) == FP_SUBNORMAL;
    if (is_x87_register(unit_)) return false;  // sums of binary64 values stay far above its range
    return std::fpclassify(sum.binary64) == FP_SUBNORMAL;
}

int unit_stepper::top_exponent(const held_sum& sum) const {
    if (unit_ == unit_kind::binary32) return std::ilogb(sum.binary32);
    if (is_x87_register(unit_)) {
        // Subtracting the leading zeros keeps this right when the integer bit is clear. For 1.0
        // the field is 16383 and there are no leading zeros, giving 0.
        return (sum.extended.sign_exponent & 0x7FFF) - extended_bias -
               std::countl_zero(sum.extended.significand);
    }
    return std::ilogb(sum.binary64);
}

int unit_stepper::precision() const {
    switch (unit_) {
        case unit_kind::x87_64:
            return 64;
        case unit_kind::x87_24:
        case unit_kind::binary32:
            return 24;
        default:
            return 53;
    }
}

void unit_stepper::add_to(wide_integer& exact, const held_sum& sum, bool subtract) const {
    if (unit_ == unit_kind::binary32) {
        exact.add(sum.binary32, subtract);
    } else if (is_x87_register(unit_)) {
        exact.add(sum.extended, subtract);
    } else {
        exact.add(sum.binary64, subtract);
    }
}

std::string unit_stepper::hexadecimal(const held_sum& sum) const {
    if (unit_ == unit_kind::binary32) return probe::hexadecimal(sum.binary32);
    if (!is_x87_register(unit_)) return probe::hexadecimal(sum.binary64);
    if (!finite(sum)) return probe::hexadecimal(x87::to_binary64(sum.extended));
    const bool negative = (sum.extended.sign_exponent & 0x8000) != 0;
    if (sum.extended.significand == 0) return negative ? "-0x0p+0" : "0x0p+0";
    // 0x1. then the 63 bits after the integer bit, as 16 hex digits.
    const int exponent = (sum.extended.sign_exponent & 0x7FFF) - extended_bias;
    // The shift drops the integer bit, which the text already shows as "1.". For 1.5 the
    // significand 0xC000000000000000 becomes 0x8000000000000000, printed as
    // 0x1.8000000000000000p+0.
    const unsigned long long fraction = sum.extended.significand << 1;
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%s0x1.%016llxp%+d", negative ? "-" : "", fraction,
                  exponent);
    return buffer;
}

}  // namespace probe
