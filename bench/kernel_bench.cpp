// sum_fpu and sum_xmm beside the compiler's serial loop on the same unit:
// nanoseconds per element, and the ratio kernel / compiler loop.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "arith/sum.h"
#include "compiler_loops.h"

namespace {

using summer = double (*)(const double*, int);

// A summer takes an int count while the kernels declare std::int32_t; the wrapper converts, so the
// table can hold all four under one pointer type.
double fpu_kernel(const double* values, int count) { return sum_fpu(values, count); }
double xmm_kernel(const double* values, int count) { return sum_xmm(values, count); }

constexpr int sizes[] = {5, 1000, 1000000};

struct contender {
    const char* name;
    summer sum;
};

// These names become the benchmark names and the keys main looks results up by, so a rename here
// must be repeated in main's table code.
constexpr contender contenders[] = {
    {"sum_fpu", fpu_kernel},
    {"x87_loop", x87_loop},
    {"sum_xmm", xmm_kernel},
    {"sse2_loop", sse2_loop},
};

std::vector<double> values_of(int size) {
    // Seeding with the size gives every contender the same values at a given size.
    std::mt19937_64 random(static_cast<std::uint64_t>(size));
    std::uniform_real_distribution<double> uniform(1.0, 2.0);  // no subnormals or overflow
    std::vector<double> values(static_cast<std::size_t>(size));
    std::generate(values.begin(), values.end(), [&] { return uniform(random); });
    return values;
}

void run(benchmark::State& state, summer sum, int size) {
    const std::vector<double> values = values_of(size);
    for (auto _ : state) {
        benchmark::DoNotOptimize(sum(values.data(), size));
    }
    // Seconds per element; the console shows it with an SI prefix ("1.86n").
    state.counters["per_element"] = benchmark::Counter(
        static_cast<double>(size),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Keeps each run's time per element so that the ratios come from this one
// run of the benchmark.
class ratio_reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            // Aggregate rows such as means are passed over; repetitions sharing a name overwrite
            // one another, so the last one stays.
            if (r.run_type == Run::RT_Iteration && r.counters.count("per_element") != 0) {
                ns_per_element[r.benchmark_name()] = r.counters.at("per_element").value * 1e9;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> ns_per_element;
};

}  // namespace

int main(int argc, char** argv) {
    for (const int size : sizes) {
        for (const contender& c : contenders) {
            benchmark::RegisterBenchmark(
                (std::string(c.name) + "/" + std::to_string(size)).c_str(),
                [c, size](benchmark::State& state) { run(state, c.sum, size); });
        }
    }
    benchmark::Initialize(&argc, argv);
    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n%9s  %12s %12s %7s  %12s %12s %7s\n", "elements", "sum_fpu ns", "x87 loop ns",
                "ratio", "sum_xmm ns", "SSE2 loop ns", "ratio");
    for (const int size : sizes) {
        auto ns = [&](const char* name) {
            // For a name with no recorded run, operator[] inserts 0, which the test below relies
            // on.
            return reporter.ns_per_element[std::string(name) + "/" + std::to_string(size)];
        };
        // One missing contender drops the whole row, which also keeps zero out of the divisors.
        if (ns("sum_fpu") == 0 || ns("x87_loop") == 0 || ns("sum_xmm") == 0 ||
            ns("sse2_loop") == 0) {
            continue;  // filtered out
        }
        // A ratio above 1 means the kernel is slower: 1.5 ns against 1.2 ns prints 1.25.
        std::printf("%9d  %12.3f %12.3f %7.2f  %12.3f %12.3f %7.2f\n", size, ns("sum_fpu"),
                    ns("x87_loop"), ns("sum_fpu") / ns("x87_loop"), ns("sum_xmm"), ns("sse2_loop"),
                    ns("sum_xmm") / ns("sse2_loop"));
    }
    benchmark::Shutdown();
    return 0;
}
