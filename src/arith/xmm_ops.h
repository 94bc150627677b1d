// One SSE2 instruction each, for summation methods that need more than a
// running sum. An operation written as asm stays on its unit and keeps its
// order, whatever the compiler's floating-point flags say; volatile, it also
// stays inside the MXCSR mode it was issued under (mxcsr.h).
#pragma once

namespace xmm {

// Binary64 in the low lane: each result rounded once under MXCSR.
struct binary64 {
    using value = double;
    [[gnu::target("sse2")]] static double from(double x) { return x; }
    [[gnu::target("sse2")]] static double add(double a, double b) {
        asm volatile("addsd %1, %0" : "+x"(a) : "x"(b));
        return a;
    }
    [[gnu::target("sse2")]] static double sub(double a, double b) {
        asm volatile("subsd %1, %0" : "+x"(a) : "x"(b));
        return a;
    }
};

// Binary32 in the low lane; an element is rounded to binary32 as it comes in.
struct binary32 {
    using value = float;
    [[gnu::target("sse2")]] static float from(double x) {
        float narrowed;
        asm volatile("cvtsd2ss %1, %0" : "=x"(narrowed) : "x"(x));
        return narrowed;
    }
    [[gnu::target("sse2")]] static float add(float a, float b) {
        asm volatile("addss %1, %0" : "+x"(a) : "x"(b));
        return a;
    }
    [[gnu::target("sse2")]] static float sub(float a, float b) {
        asm volatile("subss %1, %0" : "+x"(a) : "x"(b));
        return a;
    }
};

}  // namespace xmm
