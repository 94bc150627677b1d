// Test access to the floating-point control and status registers, and a
// guard that puts them back as they were.
#pragma once

#include <cstdint>
#include <cstring>

namespace fp_state {

// The state the program runs with: all x87 exceptions masked, 53-bit
// precision, round to nearest; MXCSR all masked, round to nearest, no FZ/DAZ.
inline constexpr std::uint16_t program_control_word = 0x027F;
inline constexpr std::uint32_t program_mxcsr = 0x1F80;
// Everything in MXCSR but the sticky exception flags.
inline constexpr std::uint32_t mxcsr_control_fields = 0xFFC0;
// x87 status word: exception flags, SF, ES and busy.
inline constexpr std::uint16_t x87_exception_state = 0x80FF;

inline std::uint16_t control_word() {
    std::uint16_t word;
    asm volatile("fnstcw %0" : "=m"(word));
    return word;
}

inline void set_control_word(std::uint16_t word) { asm volatile("fldcw %0" : : "m"(word)); }

inline std::uint16_t status_word() {
    std::uint16_t word;
    asm volatile("fnstsw %0" : "=m"(word));
    return word;
}

inline std::uint32_t mxcsr() {
    std::uint32_t value;
    asm volatile("stmxcsr %0" : "=m"(value));
    return value;
}

inline void set_mxcsr(std::uint32_t value) { asm volatile("ldmxcsr %0" : : "m"(value)); }

// Sets bits of the x87 status word directly, through the saved environment,
// without raising anything.
inline void raise_x87_status_bits(std::uint16_t bits) {
    unsigned char env[28];  // protected-mode layout: control, status, tag, ...
    asm volatile("fnstenv %0" : "=m"(env));
    std::uint16_t status;
    std::memcpy(&status, env + 4, sizeof status);
    status = static_cast<std::uint16_t>(status | bits);
    std::memcpy(env + 4, &status, sizeof status);
    asm volatile("fldenv %0" : : "m"(env));
}

// Restores the control word and MXCSR on scope exit and clears the x87 flags
// the test left.
class guard {
public:
    guard() : control_word_(control_word()), mxcsr_(mxcsr()) {}
    ~guard() {
        asm volatile("fnclex");
        set_control_word(control_word_);
        set_mxcsr(mxcsr_);
    }
    guard(const guard&) = delete;
    guard& operator=(const guard&) = delete;

private:
    std::uint16_t control_word_;
    std::uint32_t mxcsr_;
};

}  // namespace fp_state
