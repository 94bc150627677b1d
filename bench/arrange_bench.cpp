// Arranging 10^7 values in the four sorted orders: the way the analysis
// does it (one radix sort, then the other orders a piece at a time: both
// merges by magnitude at once, descending read backwards) against four
// comparison sorts, each calling its key through a
// function pointer as the analysis once did. Medians of interleaved repetitions, as ratios.
// Then the ascending sort alone against Boost's spreadsort and pdqsort on
// the same keys, made and undone the same way, where Debian's libboost-dev
// is installed.
//
//     arrange_bench [REPETITIONS]
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <span>
#include <vector>

#include "core/orders.h"
#include "input/large_array.h"

#if __has_include(<boost/sort/spreadsort/integer_sort.hpp>)
#include <boost/sort/pdqsort/pdqsort.hpp>
#include <boost/sort/spreadsort/integer_sort.hpp>
#define ARRANGE_BENCH_BOOST 1
#endif

namespace {

using probe::order_kind;

constexpr std::size_t count = 10'000'000;

double checksum(std::span<const double> v) {
    return v.empty() ? 0 : v.front() + v[v.size() / 2] + v.back();
}

// The analysis's way; each order is summed as a stand-in for its rows.
// It arranges v in place, through a span.
// cppcheck-suppress constParameterCallback
double one_sort(std::vector<double>& v) {
    double seen = 0;
    probe::arrange_in_place(order_kind::ascending, 0, v);
    seen += checksum(v);
    probe::in_sorted_orders(v, {false, true, true, true},
                            [&](const std::array<std::span<const double>, 4>& pieces) {
                                seen += pieces[1][0] + pieces[2][0] + pieces[3][0];
                            });
    return seen;
}

double four_sorts(std::vector<double>& v) {
    std::uint64_t (*const by_value)(double) = probe::total_order_key;
    std::uint64_t (*const by_magnitude)(double) = probe::magnitude_key;
    double seen = 0;
    for (const auto key : {by_value, by_magnitude}) {
        for (const bool reverse : {false, true}) {
            std::sort(v.begin(), v.end(), [key, reverse](double a, double b) {
                return reverse ? key(b) < key(a) : key(a) < key(b);
            });
            seen += checksum(v);
        }
    }
    return seen;
}

#ifdef ARRANGE_BENCH_BOOST
// It arranges v in place, through a span.
// cppcheck-suppress constParameterCallback
double ascending(std::vector<double>& v) {
    probe::arrange_in_place(order_kind::ascending, 0, v);
    return checksum(v);
}

// The values replaced by their keys, sorted, and put back, as the analysis's
// sort does.
template <class Sort>
double by_keys(std::vector<double>& v, Sort sort) {
    std::vector<std::uint64_t> keys(v.size());
    std::transform(v.begin(), v.end(), keys.begin(), probe::total_order_key);
    sort(keys);
    std::transform(keys.begin(), keys.end(), v.begin(), probe::value_of_total_order_key);
    return checksum(v);
}

double spreadsort(std::vector<double>& v) {
    return by_keys(v, [](std::vector<std::uint64_t>& k) {
        boost::sort::spreadsort::integer_sort(k.begin(), k.end());
    });
}

double pdqsort(std::vector<double>& v) {
    return by_keys(v,
                   [](std::vector<std::uint64_t>& k) { boost::sort::pdqsort(k.begin(), k.end()); });
}
#endif

double seconds_of(double (*arrange)(std::vector<double>&), const std::vector<double>& values,
                  double& sink) {
    std::vector<double> v;
    probe::reserve_values(v, values.size());  // as the program holds them
    v.assign(values.begin(), values.end());
    const auto start = std::chrono::steady_clock::now();
    sink += arrange(v);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int repetitions = argc > 1 ? std::atoi(argv[1]) : 5;
    std::mt19937_64 random(1);
    std::uniform_real_distribution<double> uniform(-1e6, 1e6);
    std::vector<double> values(count);
    std::generate(values.begin(), values.end(), [&] { return uniform(random); });
    std::vector<double> ours, theirs;
    double sink = 0;
    for (int r = 0; r < repetitions; ++r) {
        ours.push_back(seconds_of(one_sort, values, sink));
        theirs.push_back(seconds_of(four_sorts, values, sink));
    }
    std::printf("arranging %zu values in the four sorted orders, medians of %d interleaved runs\n",
                count, repetitions);
    std::printf(
        "one radix sort and merges / four keyed comparison sorts: %.3f (spread %.3f to %.3f)\n",
        median(ours) / median(theirs), *std::min_element(ours.begin(), ours.end()) / median(theirs),
        *std::max_element(ours.begin(), ours.end()) / median(theirs));
    std::printf("nanoseconds a value: %.1f against %.1f\n", median(ours) * 1e9 / count,
                median(theirs) * 1e9 / count);
#ifdef ARRANGE_BENCH_BOOST
    std::vector<double> sort, spread, pdq;
    for (int r = 0; r < repetitions; ++r) {
        sort.push_back(seconds_of(ascending, values, sink));
        spread.push_back(seconds_of(spreadsort, values, sink));
        pdq.push_back(seconds_of(pdqsort, values, sink));
    }
    std::printf("the ascending sort alone / Boost's spreadsort: %.3f; / Boost's pdqsort: %.3f\n",
                median(sort) / median(spread), median(sort) / median(pdq));
    std::printf("nanoseconds a value: %.1f against %.1f and %.1f\n", median(sort) * 1e9 / count,
                median(spread) * 1e9 / count, median(pdq) * 1e9 / count);
#else
    std::printf("Boost's sorts: skipped, Debian's libboost-dev is not installed\n");
#endif
    return sink == 0.5 ? 1 : 0;  // keeps the work
}
