// Runs a block of SSE arithmetic with flush-to-zero and denormals-are-zero
// set in MXCSR, as code built with -ffast-math runs, and puts the caller's
// MXCSR back afterwards.
#pragma once

#include <cstdint>

namespace xmm {

inline constexpr std::uint32_t denormals_are_zero = 1u << 6;  // subnormal operands read as 0
inline constexpr std::uint32_t flush_to_zero = 1u << 15;      // subnormal results become 0

[[gnu::target("sse")]] inline std::uint32_t store_mxcsr() {
    std::uint32_t value;
    asm volatile("stmxcsr %0" : "=m"(value));
    return value;
}

// A barrier for the compiler too: no SSE operation moves across it.
[[gnu::target("sse")]] inline void load_mxcsr(std::uint32_t value) {
    asm volatile("ldmxcsr %0" : : "m"(value) : "memory");
}

class flush_scope {
public:
    flush_scope() : saved_(store_mxcsr()) {
        load_mxcsr(saved_ | flush_to_zero | denormals_are_zero);
    }
    ~flush_scope() { load_mxcsr(saved_); }
    flush_scope(const flush_scope&) = delete;
    flush_scope& operator=(const flush_scope&) = delete;

private:
    std::uint32_t saved_;
};

}  // namespace xmm
