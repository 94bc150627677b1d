// The arithmetic units that hold a running sum, one row each: what every
// other part of sumprobe asks about a unit. A new unit is a row here and,
// if no kernel below adds as it does, a kernel.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "arith/x87_control_word.h"

namespace probe {

enum class unit_kind { xmm, x87_64, x87_53, x87_24, x87_64_spill, binary32, xmm_ftz, binary32_ftz };

// How a unit's additions are made.
enum class kernel_kind {
    sse2_binary64,  // addsd in an XMM register
    sse2_binary32,  // each value rounded to binary32, then addss
    x87_register,   // fadd on a register kept whole, rounded to binary64 once at the end
    x87_memory,     // fadd, then the sum stored to binary64 after every step
};

struct unit_facts {
    unit_kind kind;
    std::string_view name;
    kernel_kind kernel;
    int precision;                // significand bits of an addition's result
    std::uint16_t x87_precision;  // the precision control it runs under, for x87 kernels
    // The error bounds' constants (Higham, ch. 4):
    double u;            // relative rounding of one addition
    double final_u;      // the one rounding to binary64 at the end, or 0
    double entry_u;      // relative rounding of each value as it enters
    double entry_floor;  // absolute underflow of each value as it enters
    // Flush-to-zero and denormals-are-zero set in MXCSR: a subnormal operand
    // reads as 0 and a subnormal result becomes 0, each an absolute error
    // below this, the format's smallest normal; 0 for gradual underflow.
    double flush_floor = 0;

    constexpr bool is_x87() const {
        return kernel == kernel_kind::x87_register || kernel == kernel_kind::x87_memory;
    }
    constexpr bool flushes() const { return flush_floor != 0; }
    // Whether the sum is held wider than its result and rounded at the end.
    constexpr bool rounds_at_the_end() const { return kernel == kernel_kind::x87_register; }
    // The significand bits of its results, which their ulps are counted in:
    // binary32's for the float units and x87-24, binary64's for the others.
    constexpr int result_precision() const { return precision < 53 ? precision : 53; }
    // The unit's values in a 16-byte SSE register.
    constexpr std::size_t sse_lanes() const { return kernel == kernel_kind::sse2_binary32 ? 4 : 2; }
};

// In the order reports show them.
inline constexpr unit_facts unit_table[] = {
    {unit_kind::xmm, "xmm", kernel_kind::sse2_binary64, 53, 0, 0x1p-53, 0, 0, 0},
    {unit_kind::x87_64, "x87-64", kernel_kind::x87_register, 64, x87::precision_64_bits, 0x1p-64,
     0x1p-53, 0, 0},
    {unit_kind::x87_53, "x87-53", kernel_kind::x87_register, 53, x87::precision_53_bits, 0x1p-53,
     0x1p-53, 0, 0},
    {unit_kind::x87_24, "x87-24", kernel_kind::x87_register, 24, x87::precision_24_bits, 0x1p-24,
     0x1p-53, 0, 0},
    // Rounded to 64 bits, then to 53: (1 + u64)(1 + u53) - 1.
    {unit_kind::x87_64_spill, "x87-64-spill", kernel_kind::x87_memory, 53, x87::precision_64_bits,
     0x1p-64 + 0x1p-53 + 0x1p-117, 0, 0, 0},
    {unit_kind::binary32, "float", kernel_kind::sse2_binary32, 24, 0, 0x1p-24, 0, 0x1p-24,
     0x1p-150},
    // As -ffast-math's start-up code and many GPU and DSP builds run SSE.
    {unit_kind::xmm_ftz, "xmm-ftz", kernel_kind::sse2_binary64, 53, 0, 0x1p-53, 0, 0, 0, 0x1p-1022},
    {unit_kind::binary32_ftz, "float-ftz", kernel_kind::sse2_binary32, 24, 0, 0x1p-24, 0, 0x1p-24,
     0x1p-150, 0x1p-126},
};

constexpr const unit_facts& facts_of(unit_kind unit) {
    const auto* found =
        std::find_if(std::begin(unit_table), std::end(unit_table),
                     [unit](const unit_facts& facts) { return facts.kind == unit; });
    return found != std::end(unit_table) ? *found : unit_table[0];
}

inline constexpr std::size_t unit_count = std::size(unit_table);

constexpr std::array<unit_kind, unit_count> unit_kinds() {
    std::array<unit_kind, unit_count> kinds{};
    for (std::size_t i = 0; i < unit_count; ++i) kinds[i] = unit_table[i].kind;
    return kinds;
}

// Every unit, in the table's order.
inline constexpr std::array<unit_kind, unit_count> every_unit = unit_kinds();

}  // namespace probe
