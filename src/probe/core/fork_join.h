// Java's parallel DoubleStream.sum(), as OpenJDK 17 computes it over an
// array in its common ForkJoin pool.
//
// AbstractTask splits a piece while it is longer than the target size,
// max(n / (4 * P), 1) for n values and the pool's parallelism P: the array
// spliterator gives the first half, floor(size / 2) values, to a new left
// child and keeps the rest. Each leaf sums its values in a fresh state of
// three doubles from +0 (DoublePipeline.sum's collect): Kahan's sum and its
// compensation (Collectors.sumWithCompensation), and a plain sum. A parent
// takes its left child's state and adds the right's into it: its sum and
// the negated compensation, each by sumWithCompensation, and the plain
// sums. The tree's shape depends only on n and P, so the result is the same
// from run to run; the root's state ends as java-sum's does.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>
#include <vector>

#include "core/methods.h"

namespace probe {

template <class Unit>
class fork_join_state {
    using value = typename Unit::value;

    struct sums {
        value sum = Unit::from(0.0);
        value compensation = Unit::from(0.0);
        value simple = Unit::from(0.0);
    };

    // A leaf of so many values, or the joining of the two subtrees before.
    struct step {
        bool join = false;
        std::size_t size = 0;
    };

public:
    fork_join_state(unsigned parallelism, std::size_t count) : count_(count) {
        const std::size_t target = std::max<std::size_t>(count / (4 * std::size_t{parallelism}), 1);
        plan(count, target);
        left_ = steps_[next_++].size;
        started_ = 1;
    }

    void add(std::span<const double> x) {
        if (started_ == 1 && done_.empty() && left_ == steps_[0].size && x.size() == count_ &&
            leaves_ > 1)
            return add_every_leaf(x);
        for (const double element : x) {
            // The last leaf takes any values past the count.
            while (left_ == 0 && started_ < leaves_) left_ = finish_leaf();
            kahan_state<Unit>::step(current_.sum, current_.compensation, element);
            current_.simple = Unit::add(current_.simple, Unit::from(element));
            if (left_ != 0) --left_;
        }
    }

    value result() const {
        fork_join_state copy = *this;
        copy.done_.push_back(copy.current_);
        for (; copy.next_ < copy.steps_.size(); ++copy.next_) {
            if (copy.steps_[copy.next_].join) {
                copy.join();
            } else {
                copy.done_.push_back(sums{});  // a leaf no value reached
            }
        }
        const sums& root = copy.done_.back();
        const value tmp = Unit::sub(root.sum, root.compensation);
        return std::isnan(tmp) && std::isinf(root.simple) ? root.simple : tmp;
    }

private:
    // Every value at once: the leaves' compensated sums made side by side,
    // value k of each in turn, so that no leaf's chain of additions waits on
    // another's; then the tree joined as the leaves end, one after another.
    void add_every_leaf(std::span<const double> x) {
        std::vector<std::size_t> start;
        std::vector<std::size_t> size;
        std::size_t at = 0;
        for (const step& s : steps_) {
            if (s.join) continue;
            start.push_back(at);
            size.push_back(s.size);
            at += s.size;
        }
        std::vector<sums> leaf(start.size());
        const std::size_t longest = *std::max_element(size.begin(), size.end());
        for (std::size_t k = 0; k < longest; ++k) {
            for (std::size_t l = 0; l < leaf.size(); ++l) {
                if (k >= size[l]) continue;
                const double element = x[start[l] + k];
                kahan_state<Unit>::step(leaf[l].sum, leaf[l].compensation, element);
                leaf[l].simple = Unit::add(leaf[l].simple, Unit::from(element));
            }
        }
        for (std::size_t l = 0; l < leaf.size(); ++l) {
            current_ = leaf[l];
            if (l + 1 < leaf.size()) finish_leaf();
        }
        left_ = 0;
    }

    // The steps in the order the tree completes: each leaf, and each join
    // once both its subtrees are done.
    void plan(std::size_t size, std::size_t target) {
        if (size > target && size >= 2) {
            plan(size / 2, target);
            plan(size - size / 2, target);
            steps_.push_back({true, 0});
            return;
        }
        steps_.push_back({false, size});
        ++leaves_;
    }

    // The current leaf is done: the joins that follow it are made, and the
    // next leaf starts; returns its size.
    std::size_t finish_leaf() {
        done_.push_back(current_);
        current_ = sums{};
        while (steps_[next_].join) {
            join();
            ++next_;
        }
        ++started_;
        return steps_[next_++].size;
    }

    // Java's combiner: the right state's sum, then its compensation negated,
    // each added with compensation into the left's; the plain sums added.
    void join() {
        const sums right = done_.back();
        done_.pop_back();
        sums& left = done_.back();
        kahan_state<Unit>::step(left.sum, left.compensation, static_cast<double>(right.sum));
        kahan_state<Unit>::step(left.sum, left.compensation,
                                -static_cast<double>(right.compensation));
        left.simple = Unit::add(left.simple, right.simple);
    }

    std::size_t count_;
    std::vector<step> steps_;
    std::size_t leaves_ = 0;
    std::size_t started_ = 0;  // leaves begun
    std::size_t next_ = 0;     // the step after the current leaf
    sums current_;
    std::size_t left_ = 0;    // values the current leaf still takes
    std::vector<sums> done_;  // subtrees that wait for their siblings
};

}  // namespace probe
