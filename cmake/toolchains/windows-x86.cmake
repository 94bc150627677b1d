# 32-bit Windows, the shipped target. SSE2 does every floating-point
# operation outside the x87 kernel. This machine's kernel cannot run 32-bit
# code, so tests run it under 32-bit Wine in an emulated x86-64 machine
# (scripts/guest-run); without QEMU the build is inspected, not run.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(SUMORDER_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")

find_program(SUMORDER_QEMU_SYSTEM qemu-system-x86_64)
if(SUMORDER_QEMU_SYSTEM)
    set(CMAKE_CROSSCOMPILING_EMULATOR
        ${CMAKE_CURRENT_LIST_DIR}/../../scripts/guest-run "${CMAKE_BINARY_DIR}/guest")
endif()
