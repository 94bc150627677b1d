# 32-bit Windows, the shipped target. SSE2 does every floating-point
# operation outside the x87 kernel. These machines cannot run it.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(SUMORDER_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
