// Whether this code runs on QEMU's software CPU (TCG), asked of the CPU
// itself: TCG answers the hypervisor CPUID leaf with "TCGTCGTCGTCG", in
// qemu-i386 and in qemu-system alike. Real hardware, bare or under a hardware
// hypervisor such as KVM, answers otherwise, and its x87 is the real one.
#pragma once

#include <cpuid.h>

#include <cstring>

namespace emulated_cpu {

inline bool is_tcg() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    constexpr unsigned hypervisor_present = 1u << 31;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0 || (ecx & hypervisor_present) == 0)
        return false;
    __cpuid(0x40000000, eax, ebx, ecx, edx);
    char signature[12];
    std::memcpy(signature, &ebx, 4);
    std::memcpy(signature + 4, &ecx, 4);
    std::memcpy(signature + 8, &edx, 4);
    return std::memcmp(signature, "TCGTCGTCGTCG", sizeof signature) == 0;
}

}  // namespace emulated_cpu
