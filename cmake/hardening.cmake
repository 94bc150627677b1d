# What the shipped executables are linked with so that a memory fault is hard
# to turn into code execution: sumorder_hardening, for executables.
add_library(sumorder_hardening INTERFACE)
if(WIN32)
    # ASLR (with high entropy on x64) and DEP in the PE header.
    target_link_options(sumorder_hardening INTERFACE
        -Wl,--dynamicbase -Wl,--nxcompat
        $<$<EQUAL:${CMAKE_SIZEOF_VOID_P},8>:-Wl,--high-entropy-va>)
else()
    set(optimized $<NOT:$<CONFIG:Debug>>)
    target_compile_options(sumorder_hardening INTERFACE
        # Position-independent code for an executable, or for a shared object
        # (the Python module) in a library that sets POSITION_INDEPENDENT_CODE;
        # calls within it are not made interposable.
        $<IF:$<BOOL:$<TARGET_PROPERTY:POSITION_INDEPENDENT_CODE>>,-fPIC;-fno-semantic-interposition,-fPIE>
        -fstack-protector-strong
        $<${optimized}:-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2>)
    # A target with SUMORDER_STATIC_PIE set links libc in as well (the
    # benchmark's static variant; nothing shipped).
    target_link_options(sumorder_hardening INTERFACE
        $<IF:$<BOOL:$<TARGET_PROPERTY:SUMORDER_STATIC_PIE>>,-static-pie,-pie>
        -Wl,-z,relro -Wl,-z,now -Wl,-z,noexecstack)
endif()
