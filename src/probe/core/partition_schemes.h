// The ways a sum is split among threads, one row each: how the values are
// cut, and how the pieces' sums come together. Named SCHEME:T, T the
// threads or the parallelism the tool runs with.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string_view>
#include <vector>

namespace probe {

enum class partition_scheme { openmp, java_fork_join, openblas_dot };

struct partition_facts {
    partition_scheme kind;
    std::string_view name;    // the method's name before ":T"
    std::string_view call;    // what a person runs, and what T is
    std::string_view source;  // the tool, its version and the file modelled
    bool binary32;            // whether it also sums float arrays (the float units)
    // Whether the pieces' sums meet in the order the threads finish, which
    // changes from run to run; otherwise in a fixed tree.
    bool arrival_order;
};

inline constexpr partition_facts partition_table[] = {
    {partition_scheme::openmp, "openmp",
     "#pragma omp parallel for reduction(+:s), schedule(static) or none, T threads",
     "GCC 12 and libgomp, gcc/omp-expand.cc (expand_omp_for_static_nochunk)", true, true},
    {partition_scheme::java_fork_join, "java-parallel",
     "Java's DoubleStream.parallel().sum(), T the common pool's parallelism (CPUs - 1)",
     "OpenJDK 17, java/util/stream/AbstractTask.java and DoublePipeline.java (sum)", false, false},
    {partition_scheme::openblas_dot, "openblas-dot",
     "numpy.dot(a, ones) and a @ ones with OpenBLAS on Haswell or Zen, T its threads (the CPUs)",
     "OpenBLAS 0.3.21, kernel/x86_64/ddot.c and ddot_microk_haswell-2.c; the cut among threads "
     "measured",
     false, false},
};

// Each thread's count of `count` values, in thread order: the first
// count % threads take one more (OpenMP's static schedule, OpenBLAS's cut).
inline std::vector<std::size_t> static_chunk_sizes(std::size_t count, unsigned threads) {
    std::vector<std::size_t> sizes(threads, count / threads);
    for (std::size_t t = 0; t < count % threads; ++t) ++sizes[t];
    return sizes;
}

constexpr const partition_facts& facts_of(partition_scheme scheme) {
    const auto* found =
        std::find_if(std::begin(partition_table), std::end(partition_table),
                     [scheme](const partition_facts& facts) { return facts.kind == scheme; });
    return found != std::end(partition_table) ? *found : partition_table[0];
}

}  // namespace probe
