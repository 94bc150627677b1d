// The x87 control instructions, one each.
#pragma once

#include <cstdint>

namespace x87 {

// FSTCW, the waiting form: a pending unmasked exception is delivered first.
inline std::uint16_t store_control_word() {
    std::uint16_t word;
    asm volatile("fstcw %0" : "=m"(word));
    return word;
}

// The memory clobber keeps x87 work on either side of the load in place.
inline void load_control_word(std::uint16_t word) {
    asm volatile("fldcw %0" : : "m"(word) : "memory");
}

// FNCLEX: clears the exception flags, ES, SF and busy without delivering a
// pending exception.
inline void clear_exceptions() { asm volatile("fnclex"); }

}  // namespace x87
