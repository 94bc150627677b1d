// The tools people sum with, one row each, the most used first: which
// configuration gives each tool's sum. --match lists the rows of tools
// first, in this order, with the tools named; --help writes the table, and
// the README and the manual hold it with how each row was checked (a test
// keeps them the same).
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "core/configuration.h"

namespace probe {

struct tool_facts {
    std::string_view tool;  // "NumPy's sum, float64"
    std::string_view row;   // a configuration; ":T" or ":H" where the tool sets the number
};

inline constexpr tool_facts tool_table[] = {
    {"NumPy's sum, float64", "given/xmm/pairwise"},
    {"NumPy's sum, float32", "given/float/pairwise"},
    {"pandas Series.sum() (NaNs: --nan-as-zero)", "given/xmm/pairwise"},
    {"numpy.nansum (--nan-as-zero)", "given/xmm/pairwise"},
    {"Python's sum, from 3.12", "given/xmm/neumaier"},
    {"Python's sum, to 3.11", "given/xmm/recursive"},
    {"s += x[i], x86-64 (gcc -O2)", "given/xmm/recursive"},
    {"R's sum", "given/x87-64/recursive"},
    {"Java's loop", "given/xmm/recursive"},
    {"NumPy a.sum(axis=0), C array, 2+ columns", "given/xmm/recursive"},
    {"NumPy's sum of a Fortran array (.npy)", "given/xmm/pairwise"},
    {"pandas DataFrame.sum(), no NaN", "given/xmm/recursive"},
    {"pandas DataFrame.sum(), a NaN (--nan-as-zero)", "given/xmm/pairwise"},
    {"Java's DoubleStream.sum()", "given/xmm/java-sum"},
    {"Java's parallel().sum(), P = CPUs - 1", "given/xmm/java-parallel:T"},
    {"OpenMP reduction(+:s), T threads", "given/xmm/openmp:T"},
    {"numpy.dot(a, ones), OpenBLAS, T = CPUs", "given/xmm/openblas-dot:T"},
    {"std::reduce (libstdc++)", "given/xmm/std-reduce"},
    {"numpy.einsum('i->', a)", "given/xmm/einsum"},
    {"Eigen's VectorXd::sum()", "given/xmm/eigen-sse2"},
    {"Eigen's sum(), -mavx", "given/xmm/eigen-avx"},
    {"Eigen's sum(), a Map aligned from H", "given/xmm/eigen-avx:H"},
    {"gcc -m32 -O2 (GNU C)", "given/x87-64/recursive"},
    {"gcc -m32 -std=c11, or -O0", "given/x87-64-spill/recursive"},
    {"MinGW-w64 32-bit, -O2", "given/x87-64/recursive"},
    {"MSVC 32-bit, /arch:IA32", "given/x87-53/recursive"},
    {"s += x[i], flush-to-zero set", "given/xmm-ftz/recursive"},
    {"gcc -O3 -ffast-math", "given/xmm-ftz/gcc-sse2"},
    {"gcc -O3 -ffast-math -mavx2", "given/xmm-ftz/gcc-avx2"},
    {"gcc -O3 -ffast-math -mavx512f", "given/xmm-ftz/gcc-avx512"},
    {"clang -O3 -ffast-math", "given/xmm-ftz/clang-sse2"},
    {"clang -O3 -ffast-math, static array", "given/xmm-ftz/clang-sse2-aligned"},
    {"clang -O3 -ffast-math -mavx2", "given/xmm-ftz/clang-avx2"},
    {"clang -O3 -ffast-math -mavx512f", "given/xmm-ftz/clang-avx512"},
};

// The tools whose sum a configuration gives, in the table's order: a row
// that ends in ":T" or ":H" takes any number there.
std::vector<std::string_view> tools_of(const configuration& config);

// Where a configuration comes in a list of those that give one value: at
// its first tool's place in the table, the rows of no tool after them all.
std::size_t tool_rank(const configuration& config);

}  // namespace probe
