// Reference model of the two kernels on MPFR: every addition rounded the way
// the unit rounds it, from the units' documented behaviour, not from the
// kernels' code.
#pragma once

#include <cstdint>
#include <span>

namespace model {

// Rounding-control encoding shared by the x87 control word and MXCSR.
enum class rounding : unsigned { nearest = 0, down = 1, up = 2, toward_zero = 3 };

// x87 precision control widths.
enum class precision : unsigned { bits24 = 24, bits53 = 53, bits64 = 64 };

// Each addition rounded to binary64 (53 bits, binary64 exponent range,
// gradual underflow and overflow).
double sum_xmm(std::span<const double> run, rounding mode);

// Each addition rounded to `width` bits with the x87's wide exponent range,
// then one rounding to binary64, all under `mode`.
double sum_fpu(std::span<const double> run, precision width, rounding mode);

// Each addition rounded to 64 bits with the x87's exponent range, then
// stored: rounded again to binary64, under round to nearest.
double sum_fpu_spill(std::span<const double> run);

// The real sum of the run, rounded once to binary64 (ties to even).
double exact_sum(std::span<const double> run);

// The control register values that select these settings, all exceptions
// masked.
std::uint16_t x87_control_word(precision width, rounding mode);
std::uint32_t mxcsr(rounding mode);

}  // namespace model
