# 64-bit Windows, run under Wine's 64-bit loader with a prefix of its own in
# the build tree.
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(SUMORDER_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)

find_program(SUMORDER_WINE64 wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR
    ${CMAKE_CURRENT_LIST_DIR}/../../scripts/wine-run "${CMAKE_BINARY_DIR}/wineprefix")
