// Sums split among threads: the chunks of OpenMP's static schedule, the sum
// in thread order, and every order of arrival against a plain enumeration.
#include "core/partitioned.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <numeric>
#include <random>
#include <vector>

#include "arith/xmm_ops.h"
#include "core/evaluate.h"
#include "core/fork_join.h"

namespace {

using namespace probe;

// Sets only the fields that describe a split sum; the rest keep the defaults of configuration. The
// scheme is a parameter so that openblas_dot can build on the same function.
configuration openmp(unsigned threads, unit_kind unit = unit_kind::xmm,
                     partition_scheme scheme = partition_scheme::openmp) {
    configuration c;
    c.unit = unit;
    c.method = method_kind::partitioned;
    c.partition = scheme;
    c.threads = threads;
    return c;
}

// Values of both signs over 80 binades, whose sums part where chunks do.
std::vector<double> spread_values(std::size_t count, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    std::vector<double> values(count);
    std::generate(values.begin(), values.end(), [&] {
        return std::ldexp(std::uniform_real_distribution<double>(-1, 1)(random),
                          std::uniform_int_distribution<int>(-40, 40)(random));
    });
    return values;
}

configuration openblas_dot(unsigned threads) {
    return openmp(threads, unit_kind::xmm, partition_scheme::openblas_dot);
}

// Each thread gets count / threads values and the first count % threads of them one more: 10 over
// 4 is 2 with 2 left, hence 3, 3, 2, 2. With more threads than values the last chunks are empty
// but still listed.
TEST(Partitioned, StaticScheduleGivesTheFirstThreadsOneMore) {
    struct chunk_case {
        std::size_t count;
        unsigned threads;
        std::vector<std::size_t> sizes;
    };
    const chunk_case cases[] = {
        {10, 4, {3, 3, 2, 2}},
        {8, 4, {2, 2, 2, 2}},
        {3, 4, {1, 1, 1, 0}},
        {0, 2, {0, 0}},
        {7, 1, {7}},
        {1000001, 8, {125001, 125000, 125000, 125000, 125000, 125000, 125000, 125000}},
    };
    for (const chunk_case& c : cases)
        EXPECT_EQ(static_chunk_sizes(c.count, c.threads), c.sizes) << c.count << " " << c.threads;
}

TEST(Partitioned, PiecesDoNotMoveTheChunks) {
    std::vector<double> values = spread_values(1001, 7);
    for (const unsigned threads : {1U, 2U, 3U, 8U, 1500U}) {
        const double whole = sum_in_unit(openmp(threads), values);
        openmp_state<xmm::binary64> pieces(threads, values.size());
        for (std::size_t at = 0; at < values.size(); at += 97)
            pieces.add(
                std::span(values).subspan(at, std::min<std::size_t>(97, values.size() - at)));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(pieces.result()),
                  std::bit_cast<std::uint64_t>(whole))
            << threads;
        // The chunks summed apart, then added to +0 in thread order.
        double shared = 0;
        std::size_t at = 0;
        for (const std::size_t size : static_chunk_sizes(values.size(), threads)) {
            double partial = 0;
            for (std::size_t i = at; i < at + size; ++i) partial += values[i];
            shared += partial;
            at += size;
        }
        EXPECT_EQ(whole, shared) << threads;
    }
}

// Java's fork-join tree: its leaves summed side by side where the values
// come at once, one after another where they come in pieces, and the tree
// joined alike; with infinities, whose plain sum the result falls back on.
TEST(Partitioned, ForkJoinLeavesInPiecesAsWhole) {
    std::vector<double> values = spread_values(3001, 41);
    for (const bool infinite : {false, true}) {
        if (infinite) values[1700] = values[2900] = HUGE_VAL;
        for (const unsigned parallelism : {1U, 3U, 7U, 14U, 2000U}) {
            fork_join_state<xmm::binary64> whole(parallelism, values.size());
            whole.add(values);
            fork_join_state<xmm::binary64> pieces(parallelism, values.size());
            for (std::size_t at = 0; at < values.size(); at += 97)
                pieces.add(
                    std::span(values).subspan(at, std::min<std::size_t>(97, values.size() - at)));
            EXPECT_EQ(std::bit_cast<std::uint64_t>(whole.result()),
                      std::bit_cast<std::uint64_t>(pieces.result()))
                << parallelism << (infinite ? ", infinite" : "");
        }
    }
}

TEST(Partitioned, OpenBlasDotSplitsAmongThreadsOnlyAbove10000Values) {
    // 1e20 and 3 in the first register's lanes 0 and 1, -1e20 at 5000. One
    // thread holds -1e20 in the third register, whose fold meets 1e20 before
    // the 3 does: 3. Two threads (above 10000 values) take 0..5000 and
    // 5001..; the first folds 1e20 + 3 and adds -1e20 after its blocks: +0.
    for (const std::size_t count : {10000U, 10001U}) {
        std::vector<double> values(count, 0.0);
        values[0] = 1e20;
        values[1] = 3;
        values[5000] = -1e20;
        EXPECT_EQ(sum_in_unit(openblas_dot(1), values), 3) << count;
        const double two = sum_in_unit(openblas_dot(2), values);
        EXPECT_EQ(two, count > dot_threaded_above ? 0 : 3) << count;
        EXPECT_FALSE(std::signbit(two));
    }
    // Pieces of any length meet the registers and chunks where the whole does.
    std::vector<double> values = spread_values(20011, 37);
    for (const unsigned threads : {1U, 2U, 3U, 15U}) {
        const double whole = sum_in_unit(openblas_dot(threads), values);
        openblas_dot_state<xmm::binary64> pieces(threads, values.size());
        for (std::size_t at = 0; at < values.size(); at += 1001)
            pieces.add(
                std::span(values).subspan(at, std::min<std::size_t>(1001, values.size() - at)));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(pieces.result()),
                  std::bit_cast<std::uint64_t>(whole))
            << threads;
    }
}

TEST(Partitioned, EveryArrivalAsAPlainEnumerationFindsIt) {
    std::mt19937_64 random(11);
    // Six threads mean 6! = 720 orders, still cheap to enumerate in full. With only 3 values, 4
    // threads or more leave some partial sums at 0, which count as arrivals all the same.
    for (unsigned threads = 1; threads <= 6; ++threads) {
        for (const std::size_t count : {std::size_t{3}, std::size_t{20}, std::size_t{301}}) {
            std::vector<double> values(count);
            std::generate(values.begin(), values.end(), [&] {
                // About one value in four is a power of two from 2^50 to 2^60. At 2^60 neighbours
                // are 256 apart, so a value below 100 added to it is lost, and the sum depends on
                // the order of arrival.
                return std::uniform_int_distribution<int>(0, 3)(random) == 0
                           ? std::ldexp(1.0, std::uniform_int_distribution<int>(50, 60)(random))
                           : std::uniform_real_distribution<double>(-100, 100)(random);
            });
            const arrivals found = arrivals_of(openmp(threads), values);
            // Each thread's partial sum, then every permutation of them.
            std::vector<double> partials;
            std::size_t at = 0;
            for (const std::size_t size : static_chunk_sizes(count, threads)) {
                partials.push_back(
                    std::accumulate(values.begin() + static_cast<std::ptrdiff_t>(at),
                                    values.begin() + static_cast<std::ptrdiff_t>(at + size), 0.0));
                at += size;
            }
            // next_permutation visits every order only when it starts from the sorted one, which
            // iota provides; it returns false after the last, ending the loop after threads!
            // rounds.
            std::vector<std::size_t> order(threads);
            std::iota(order.begin(), order.end(), 0);
            std::map<double, std::uint64_t> expected;
            std::uint64_t total = 0;
            do {
                // The shared sum starts at +0 and takes the partial sums one by one in the order
                // they arrive.
                const double shared =
                    std::accumulate(order.begin(), order.end(), 0.0,
                                    [&](double s, std::size_t t) { return s + partials[t]; });
                ++expected[shared];
                ++total;
            } while (std::next_permutation(order.begin(), order.end()));
            std::map<double, std::uint64_t> got;
            // Adding rather than assigning pools the counts of results that compare equal, as the
            // enumeration above does under its own keys.
            for (const arrival_result& r : found.results) got[r.value] += r.orders;
            EXPECT_EQ(got, expected) << threads << " threads, " << count << " values";
            EXPECT_EQ(found.total, total);
            // The map has sorted the results by itself, so the ascending order of the returned
            // list has to be checked separately.
            EXPECT_TRUE(std::is_sorted(found.results.begin(), found.results.end(),
                                       [](const arrival_result& a, const arrival_result& b) {
                                           return a.value < b.value;
                                       }));
            // Thread order is one of the arrivals, and its result must agree with the sum that the
            // same configuration gives directly.
            EXPECT_EQ(found.thread_order, sum_in_unit(openmp(threads), values));
        }
    }
}

TEST(Partitioned, SumorderValuesOnFourThreads) {
    // Chunks {1e20, 17}, {-10}, {130}, {-1e20}: the 17 is lost in the first
    // thread; the others meet 1e20 or -1e20 in some orders and not in others.
    const std::vector<double> values = {1e20, 17, -10, 130, -1e20};
    const arrivals found = arrivals_of(openmp(4), values);
    std::map<double, std::uint64_t> got;
    for (const arrival_result& r : found.results) got[r.value] = r.orders;
    // Half of the 24 orders end with 1e20 or -1e20, and all small values are then lost: 0 in 12.
    // If only -10 comes after both large ones, 130 has 2 earlier places and the large ones 2
    // orders: 4, and likewise for 130 alone. Both after them give 120 in 2 * 2 = 4.
    EXPECT_EQ(got, (std::map<double, std::uint64_t>{{-10, 4}, {0, 12}, {120, 4}, {130, 4}}));
    // In thread order -10 and 130 both meet 1e20 and vanish before -1e20 arrives.
    EXPECT_EQ(found.thread_order, 0);
    // The number of orders depends on the threads alone, 4! = 24, and not on the unit that adds.
    EXPECT_EQ(arrivals_of(openmp(4, unit_kind::binary32), values).total, 24U);
}

}  // namespace
