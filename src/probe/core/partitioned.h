// Sums split among threads: the values cut into contiguous chunks, one a
// thread, each summed by its thread from +0, and the partial sums added to
// the shared result, which starts at +0, as the threads arrive.
//
// OpenMP's `reduction(+:s)` over `schedule(static)`, or no schedule, is
// this as GCC 12 builds it (omp-expand.cc, expand_omp_for_static_nochunk):
// with q = n / T, the first n % T threads take q + 1 values each and the
// others q; each thread's private copy starts at +0 and adds its values in
// order; the copies are added to the shared variable, s + copy, in the
// order the threads finish, which the OpenMP standard leaves open and
// which changes from run to run. The method openmp:T takes them in thread
// order; arrivals() gives what every order of arrival makes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <numeric>
#include <span>
#include <variant>
#include <vector>

#include "core/configuration.h"
#include "core/fork_join.h"
#include "core/openblas_dot.h"
#include "core/partition_schemes.h"

namespace probe {

// The most threads whose orders of arrival are searched (10! = 3,628,800
// orders).
inline constexpr unsigned max_arrival_threads = 10;

// A configuration's running state, which must know the count before the
// first value: a thread's partial sum ends where its chunk does.
template <class Unit>
class openmp_state {
    using value = typename Unit::value;

public:
    openmp_state(unsigned threads, std::size_t count)
        : chunks_(static_chunk_sizes(count, threads)) {}

    void add(std::span<const double> x) {
        if (partials_.empty() && chunks_.size() > 1 && x.size() == count() && left_ == chunks_[0])
            return add_every_chunk(x);
        for (const double element : x) {
            // The last thread takes any values past the count.
            while (left_ == 0 && partials_.size() + 1 < chunks_.size()) next_thread();
            running_ = Unit::add(running_, Unit::from(element));
            if (left_ != 0) --left_;
        }
    }

    // The threads' partial sums, in thread order.
    std::vector<value> partials() const {
        std::vector<value> all = partials_;
        all.push_back(running_);
        while (all.size() < chunks_.size()) all.push_back(Unit::from(0.0));
        return all;
    }

    value result() const {
        value shared = Unit::from(0.0);
        // cppcheck-suppress useStlAlgorithm
        for (const value& partial : partials()) shared = Unit::add(shared, partial);
        return shared;
    }

private:
    std::size_t count() const {
        return std::accumulate(chunks_.begin(), chunks_.end(), std::size_t{0});
    }

    // Every value at once: the threads' chunks summed side by side, value k
    // of each in turn, so that no chunk's additions wait on another's. The
    // chunks differ in length by one at most, the longer ones first.
    void add_every_chunk(std::span<const double> x) {
        const std::size_t threads = chunks_.size();
        std::vector<std::size_t> start(threads);
        for (std::size_t t = 1; t < threads; ++t) start[t] = start[t - 1] + chunks_[t - 1];
        std::vector<value> sums(threads, Unit::from(0.0));
        const std::size_t shortest = chunks_.back();
        for (std::size_t k = 0; k < shortest; ++k) {
            for (std::size_t t = 0; t < threads; ++t)
                sums[t] = Unit::add(sums[t], Unit::from(x[start[t] + k]));
        }
        for (std::size_t t = 0; t < threads; ++t) {
            if (chunks_[t] > shortest)
                sums[t] = Unit::add(sums[t], Unit::from(x[start[t] + shortest]));
        }
        partials_.assign(sums.begin(), sums.end() - 1);
        running_ = sums.back();
        left_ = 0;
    }

    void next_thread() {
        partials_.push_back(running_);
        running_ = Unit::from(0.0);
        left_ = chunks_[partials_.size()];
    }

    std::vector<std::size_t> chunks_;
    std::vector<value> partials_;  // of the threads before the current one
    value running_ = Unit::from(0.0);
    std::size_t left_ = chunks_.empty() ? 0 : chunks_[0];
};

// A partitioned configuration's state, by its scheme.
template <class Unit>
class partitioned_sum_state {
public:
    partitioned_sum_state(partition_scheme scheme, unsigned threads, std::size_t count)
        : state_(of(scheme, threads, count)) {}
    void add(std::span<const double> x) {
        std::visit([x](auto& state) { state.add(x); }, state_);
    }
    typename Unit::value result() const {
        return std::visit([](const auto& state) { return state.result(); }, state_);
    }

private:
    using either =
        std::variant<openmp_state<Unit>, fork_join_state<Unit>, openblas_dot_state<Unit>>;
    static either of(partition_scheme scheme, unsigned threads, std::size_t count) {
        switch (scheme) {
            case partition_scheme::java_fork_join:
                return either(std::in_place_type<fork_join_state<Unit>>, threads, count);
            case partition_scheme::openblas_dot:
                return either(std::in_place_type<openblas_dot_state<Unit>>, threads, count);
            case partition_scheme::openmp:
                break;
        }
        return either(std::in_place_type<openmp_state<Unit>>, threads, count);
    }
    either state_;
};

// What a partitioned configuration gives over every order in which its
// threads can arrive: each distinct result with how many orders give it,
// in ascending order of value (NaNs last).
struct arrival_result {
    double value = 0;
    std::uint64_t orders = 0;
};

struct arrivals {
    std::uint64_t total = 0;  // T!
    double thread_order = 0;  // the result when they arrive in thread order
    std::vector<arrival_result> results;
};

// `arranged` is in the configuration's order; a scheme whose threads arrive
// in any order, at most max_arrival_threads of them.
arrivals arrivals_of(const configuration& config, std::span<const double> arranged);

}  // namespace probe
