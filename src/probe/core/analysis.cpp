#include "core/analysis.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "core/analysis_plan.h"
#include "core/bounds.h"
#include "core/evaluate.h"
#include "core/exact_sum.h"
#include "core/orders.h"
#include "core/running_sum.h"
#include "core/same_results.h"
#include "core/shared_work.h"
#include "core/sorted_running_sums.h"
#include "core/ulps.h"

namespace probe {
namespace {

// An exact sum that is NaN or infinite leaves no distance to judge, so nothing is past the bound;
// a result that is not finite against a finite exact sum is past it.
bool is_past_bound(double result, double exact, double bound) {
    if (std::isnan(exact) || std::isinf(exact)) return false;
    if (!std::isfinite(result)) return true;
    const scaled diff = difference_of(result, exact);
    // The exact sum is itself rounded: allow its half ulp.
    const double allowed = bound + std::ldexp(0.5, ulp_exponent(exact));
    // The difference carries its power of two apart; one too large for a double becomes infinity
    // here and still compares as past a finite bound.
    return std::ldexp(std::fabs(diff.d), diff.scale) > allowed;
}

}  // namespace

// The bound is worked out first, since both the past_bound test and the measures take it.
row row_of(const configuration& config, double result, std::size_t count, double magnitudes,
           double exact) {
    row r;
    r.config = config;
    r.result = result;
    r.bound = error_bound(config, count, magnitudes, exact);
    r.past_bound = is_past_bound(r.result, exact, r.bound);
    r.measured = measures_of(result, r.bound, exact, facts_of(config.unit).result_precision());
    return r;
}

namespace {

// Values whose three measures are taken from cache: a piece is read from
// memory once for all three.
constexpr std::size_t measured_piece = 4096;

// The exact sum, the exact sum of magnitudes and the smallest nonzero
// magnitude, each thread over its half of the values, in accumulators of
// its own: two side by side in one array shared their cache lines, and
// took as long as one over every value.
void measure_values(analysis& a, std::span<const double> values, unsigned threads) {
    struct measures {
        exact_accumulator sum{false};
        exact_accumulator magnitudes{true};
        double smallest = std::numeric_limits<double>::infinity();
    };
    const std::size_t halves = threads < 2 ? 1 : 2;
    std::array<std::unique_ptr<measures>, 2> taken;
    const std::size_t first_half = halves == 1 ? values.size() : values.size() / 2;
    share_work(threads, halves, [&](std::size_t h, unsigned) {
        auto m = std::make_unique<measures>();
        const auto half = h == 0 ? values.first(first_half) : values.subspan(first_half);
        for (std::size_t at = 0; at < half.size(); at += measured_piece) {
            const auto piece = half.subspan(at, std::min(measured_piece, half.size() - at));
            m->sum.add(piece);
            m->magnitudes.add(piece);
            m->smallest = std::min(m->smallest, smallest_magnitude(piece));
        }
        taken[h] = std::move(m);
    });
    measures& all = *taken[0];
    // The second half's after the first's: the first NaN stays the first.
    if (taken[1]) {
        all.sum.merge(taken[1]->sum);
        all.magnitudes.merge(taken[1]->magnitudes);
        all.smallest = std::min(all.smallest, taken[1]->smallest);
    }
    a.exact = all.sum.result();
    a.magnitudes = all.magnitudes.result();
    a.smallest = all.smallest;
}

// Runs a plan's passes, each row set once: on two threads, each row is
// still summed by one thread alone, so its bits do not change.
class plan_runner {
public:
    plan_runner(analysis& a, const std::vector<configuration>& configs, unsigned threads)
        : a_(a), configs_(configs), threads_(threads) {}

    void set_row(std::size_t j, double result) {
        a_.rows[j] = row_of(configs_[j], result, a_.count, a_.magnitudes, a_.exact);
    }

    void run(const arranged_pass& pass, std::span<const double> arranged) {
        const std::size_t pairs = pass.both_ways.size();
        const std::size_t compensated = pass.kahan_neumaier.size();
        // Each Kahan and Neumaier loop, each pair and each row alone is one
        // piece of work, taken by whichever thread is free, the longest
        // first so that the threads end close together: a compensated loop
        // took four times a pair's time on xmm, and taken last it left one
        // thread working alone for a fifth of the pass.
        share_work(threads_, pairs + compensated + pass.alone.size(),
                   [&](std::size_t taken, unsigned) {
                       const std::size_t item = taken < compensated           ? pairs + taken
                                                : taken < pairs + compensated ? taken - compensated
                                                                              : taken;
                       if (item < pairs) {
                           const auto [j, k] = pass.both_ways[item];
                           if (arranged.empty()) {
                               set_row(j, sum_in_unit(configs_[j], arranged));
                               set_row(k, sum_in_unit(configs_[k], arranged));
                               return;
                           }
                           two_running_sums sums(configs_[j]);
                           sums.add(arranged, &arranged.back(), -1);
                           const auto [forward, backward] = sums.results();
                           set_row(j, forward);
                           set_row(k, backward);
                       } else if (item < pairs + compensated) {
                           const auto [j, k] = pass.kahan_neumaier[item - pairs];
                           const auto sums = kahan_and_neumaier_sums(configs_[j].unit, arranged);
                           set_row(j, sums[0]);
                           set_row(k, sums[1]);
                       } else {
                           const std::size_t j = pass.alone[item - pairs - compensated];
                           set_row(j, sum_in_unit(configs_[j], arranged));
                       }
                   });
    }

    // The sorted orders, a piece of each at a time from the values sorted
    // ascending; rows split among threads from each order whole, the values
    // rearranged in place into it once the pieces are taken.
    void run(const sorted_pass& planned, std::span<double> sorted) {
        sorted_pass pass = planned;
        std::array<std::vector<std::size_t>, 4> whole;
        for (std::size_t o = 0; o < 4; ++o) {
            std::erase_if(pass.alone[o], [&](std::size_t j) {
                const bool split = configs_[j].method == method_kind::partitioned;
                if (split) whole[o].push_back(j);
                return split;
            });
            pass.made[o] = pass.made[o] && (!pass.fours.empty() || !pass.alone[o].empty());
        }
        sum_whole(whole[0], sorted);
        if (std::find(pass.made.begin(), pass.made.end(), true) != pass.made.end())
            run_pieces(pass, sorted);
        if (!whole[1].empty()) {
            std::reverse(sorted.begin(), sorted.end());
            sum_whole(whole[1], sorted);
        }
        if (!whole[2].empty() || !whole[3].empty()) {
            arrange_in_place(order_kind::abs_ascending, 0, sorted, threads_);
            sum_whole(whole[2], sorted);
            std::reverse(sorted.begin(), sorted.end());
            sum_whole(whole[3], sorted);
        }
    }

private:
    // Rows split among threads, each over every value at once, where the
    // threads' chunks are summed side by side.
    void sum_whole(const std::vector<std::size_t>& rows, std::span<const double> arranged) {
        share_work(threads_, rows.size(), [&](std::size_t k, unsigned) {
            set_row(rows[k], sum_in_unit(configs_[rows[k]], arranged));
        });
    }

    void run_pieces(const sorted_pass& pass, std::span<const double> ascending) {
        if (threads_ < 2 || ascending.empty()) return run_together(pass, ascending);
        // Each thread makes one of the magnitude merges and sums in its
        // order and in ascending or descending beside it: a merge alone in a
        // loop has registers to read ahead, and then takes half the time of
        // the two in one. Nothing that one thread writes is read by the other.
        side_by_side(
            threads_,
            [&] {
                run_two_orders(pass, ascending, {0, 2});
            },
            [&] {
                run_two_orders(pass, ascending, {1, 3});
            });
    }

    void run_together(const sorted_pass& pass, std::span<const double> ascending) {
        const beside_merges beside = beside_merges_of(pass);
        sorted_running_sums alongside =
            beside.sums(configs_, pass, sorted_running_sums::orders::all);
        std::vector<std::size_t> others;
        std::vector<four_running_sums> fours;
        for (std::size_t f = 0; f < pass.fours.size(); ++f) {
            if (beside.has(f)) continue;
            others.push_back(f);
            fours.emplace_back(configs_[pass.fours[f][0]]);
        }
        std::array<std::vector<std::unique_ptr<running_sum>>, 4> alone;
        std::array<bool, 4> wanted{};
        for (std::size_t o = 0; o < 4; ++o) {
            for (const std::size_t j : pass.alone[o])
                alone[o].push_back(running_sum_of(configs_[j], a_.count));
            wanted[o] = pass.made[o] && (!fours.empty() || !alone[o].empty());
        }
        in_sorted_orders(
            ascending, wanted,
            [&](const std::array<std::span<const double>, 4>& pieces) {
                for (four_running_sums& sums : fours) sums.add(pieces);
                for (std::size_t o = 0; o < 4; ++o) {
                    for (const auto& sum : alone[o]) sum->add(pieces[o]);
                }
            },
            beside.any() ? &alongside : nullptr);
        constexpr std::array<std::size_t, 4> every_order{0, 1, 2, 3};
        beside.set_rows(*this, pass, alongside, every_order);
        for (std::size_t f = 0; f < fours.size(); ++f) {
            const auto results = fours[f].results();
            for (std::size_t o = 0; o < 4; ++o) set_row(pass.fours[others[f]][o], results[o]);
        }
        for (std::size_t o = 0; o < 4; ++o) {
            for (std::size_t r = 0; r < alone[o].size(); ++r)
                set_row(pass.alone[o][r], alone[o][r]->result());
        }
    }

    // Two of the sorted orders, ascending and abs-ascending or descending
    // and abs-descending, the orders of one magnitude merge: each four's
    // rows in them as two running sums at once, and their rows alone.
    void run_two_orders(const sorted_pass& pass, std::span<const double> ascending,
                        std::array<std::size_t, 2> orders) {
        const beside_merges beside = beside_merges_of(pass);
        sorted_running_sums alongside =
            beside.sums(configs_, pass,
                        orders[0] == 0 ? sorted_running_sums::orders::rising
                                       : sorted_running_sums::orders::falling);
        std::vector<std::size_t> others;
        std::vector<two_running_sums> pairs;
        for (std::size_t f = 0; f < pass.fours.size(); ++f) {
            if (beside.has(f)) continue;
            others.push_back(f);
            pairs.emplace_back(configs_[pass.fours[f][orders[0]]]);
        }
        std::array<std::vector<std::unique_ptr<running_sum>>, 2> alone;
        std::array<bool, 4> wanted{};
        for (std::size_t k = 0; k < 2; ++k) {
            for (const std::size_t j : pass.alone[orders[k]])
                alone[k].push_back(running_sum_of(configs_[j], a_.count));
            wanted[orders[k]] = pass.made[orders[k]] && (!pairs.empty() || !alone[k].empty());
        }
        in_sorted_orders(
            ascending, wanted,
            [&](const std::array<std::span<const double>, 4>& pieces) {
                for (two_running_sums& sums : pairs)
                    sums.add(pieces[orders[0]], pieces[orders[1]].data(), 1);
                for (std::size_t k = 0; k < 2; ++k) {
                    for (const auto& sum : alone[k]) sum->add(pieces[orders[k]]);
                }
            },
            beside.any() ? &alongside : nullptr);
        beside.set_rows(*this, pass, alongside, orders);
        for (std::size_t f = 0; f < pairs.size(); ++f) {
            const auto results = pairs[f].results();
            for (std::size_t k = 0; k < 2; ++k)
                set_row(pass.fours[others[f]][orders[k]], results[k]);
        }
        for (std::size_t k = 0; k < 2; ++k) {
            for (std::size_t r = 0; r < alone[k].size(); ++r)
                set_row(pass.alone[orders[k]][r], alone[k][r]->result());
        }
    }

    // The fours summed in the loop that makes the sorted orders: the first
    // on an x87 register unit and the first on a binary64 SSE2 unit.
    struct beside_merges {
        std::optional<std::size_t> x87;
        std::optional<std::size_t> xmm;

        bool has(std::size_t f) const { return f == x87 || f == xmm; }
        bool any() const { return x87 || xmm; }

        sorted_running_sums sums(const std::vector<configuration>& configs, const sorted_pass& pass,
                                 sorted_running_sums::orders summed) const {
            const auto config = [&](const std::optional<std::size_t>& f) {
                return f ? &configs[pass.fours[*f][0]] : nullptr;
            };
            return sorted_running_sums(config(x87), config(xmm), summed);
        }

        void set_rows(plan_runner& runner, const sorted_pass& pass, const sorted_running_sums& sums,
                      std::span<const std::size_t> orders) const {
            const auto set = [&](const std::optional<std::size_t>& f,
                                 const std::array<double, 4>& results) {
                if (!f) return;
                for (const std::size_t o : orders) runner.set_row(pass.fours[*f][o], results[o]);
            };
            set(x87, sums.x87_results());
            set(xmm, sums.xmm_results());
        }
    };

    beside_merges beside_merges_of(const sorted_pass& pass) const {
        beside_merges beside;
        for (std::size_t f = 0; f < pass.fours.size(); ++f) {
            const kernel_kind kernel = facts_of(configs_[pass.fours[f][0]].unit).kernel;
            if (kernel == kernel_kind::x87_register && !beside.x87) beside.x87 = f;
            if (kernel == kernel_kind::sse2_binary64 && !beside.xmm) beside.xmm = f;
        }
        return beside;
    }

    analysis& a_;
    const std::vector<configuration>& configs_;
    unsigned threads_;
};

}  // namespace

analysis analyse_in_place(std::span<double> values, const std::vector<configuration>& configs,
                          unsigned threads) {
    threads = threads_for(threads, values.size());
    analysis a;
    a.count = values.size();
    measure_values(a, values, threads);
    a.rows.resize(configs.size());
    const analysis_plan plan = plan_analysis(configs, a.magnitudes, a.smallest);
    plan_runner runner(a, configs, threads);
    // The given order as the values are, each shuffled order from a copy,
    // reversed in place; then sorted ascending in place by the one sort.
    for (const arranged_pass& pass : plan.arranged) {
        if (pass.order == order_kind::shuffled) {
            std::vector<double> shuffled(values.begin(), values.end());
            arrange_in_place(order_kind::shuffled, pass.seed, shuffled);
            runner.run(pass, shuffled);
            continue;
        }
        if (pass.order == order_kind::reversed) arrange_in_place(order_kind::reversed, 0, values);
        runner.run(pass, values);
    }
    if (plan.sorted) {
        arrange_in_place(order_kind::ascending, 0, values, threads);
        runner.run(*plan.sorted, values);
    }
    for (const auto& [j, k] : plan.copies) runner.set_row(j, a.rows[k].result);
    return a;
}

analysis analyse(std::span<const double> values, const std::vector<configuration>& configs,
                 unsigned threads) {
    std::vector<double> copy(values.begin(), values.end());
    return analyse_in_place(copy, configs, threads);
}

// Starting from NaN lets the first number replace it, and NaN remains when there is none. Results
// 0, -0 and NaN give 0 as smallest and largest but 3 distinct, as bits are counted before NaNs are
// skipped.
spread spread_of(const std::vector<row>& rows) {
    spread s{NAN, NAN, 0};
    std::set<std::uint64_t> seen;
    for (const row& r : rows) {
        seen.insert(std::bit_cast<std::uint64_t>(r.result));
        if (std::isnan(r.result)) continue;
        if (std::isnan(s.smallest) || r.result < s.smallest) s.smallest = r.result;
        if (std::isnan(s.largest) || r.result > s.largest) s.largest = r.result;
    }
    s.distinct = seen.size();
    return s;
}

// Each entry points at a row inside `rows`, so the vector must outlive the answer and not be
// resized meanwhile.
std::vector<result_count> distinct_results(const std::vector<row>& rows) {
    std::vector<result_count> out;
    for (const row& r : rows) {
        const auto bits = std::bit_cast<std::uint64_t>(r.result);
        const auto same = std::find_if(out.begin(), out.end(), [&](const result_count& c) {
            return std::bit_cast<std::uint64_t>(c.result) == bits;
        });
        if (same != out.end()) {
            ++same->rows;
        } else {
            out.push_back({r.result, 1, &r});
        }
    }
    // A total order: NaNs last, and -0 before 0 as their bits say.
    const auto key = [](double x) { return std::make_pair(std::isnan(x), x); };
    std::stable_sort(out.begin(), out.end(), [&](const result_count& a, const result_count& b) {
        // Two NaNs have unequal keys, yet neither is less, so they tie and stay in order of
        // appearance. 0 and -0 have equal keys and go on to the sign test.
        if (key(a.result) != key(b.result)) return key(a.result) < key(b.result);
        return std::signbit(a.result) && !std::signbit(b.result);
    });
    return out;
}

}  // namespace probe
