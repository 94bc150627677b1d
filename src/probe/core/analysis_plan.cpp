/*
 * Turns a list of configurations into index lists that say which rows are summed together and from
 * which arrangement of the values. No value is read here. Rows go to the first use that can take
 * them: copies, then the given order with reversed partners, each shuffled seed, leftover reversed
 * rows, and last the sorted orders. One vector of flags carries that state between the steps, so
 * their order decides the plan.
 */
#include "core/analysis_plan.h"

#include <algorithm>

#include "core/orders.h"
#include "core/running_sum.h"
#include "core/same_results.h"

namespace probe {
namespace {

// Good for one plan: the flags are used up as the plan is built, and nothing resets them.
class planner {
public:
    explicit planner(const std::vector<configuration>& configs)
        : configs_(configs), planned_(configs.size()) {}

    analysis_plan plan(double magnitudes, double smallest) {
        analysis_plan p;
        p.copies = copies(magnitudes, smallest);
        // Pushed even when it holds no rows, so an empty list of configurations still gives one
        // given pass.
        p.arranged.push_back(arranged(order_kind::given, 0, order_kind::reversed));
        for (std::size_t j = 0; j < configs_.size(); ++j) {
            // One pass a seed: the call marks every row of that seed. With seeds 7, 9, 7 the first
            // call takes rows 0 and 2, the second row 1, and row 2 is then skipped.
            if (!planned_[j] && configs_[j].order == order_kind::shuffled)
                p.arranged.push_back(arranged(order_kind::shuffled, configs_[j].seed));
        }
        // Must follow the given pass, which may already have taken reversed rows as partners; a
        // pass is made only for those left over.
        if (wanted(order_kind::reversed)) p.arranged.push_back(arranged(order_kind::reversed, 0));
        if (std::any_of(sorted_orders.begin(), sorted_orders.end(),
                        [&](order_kind o) { return wanted(o); }))
            p.sorted = sorted();
        return p;
    }

private:
    // Rows whose result another row's is: left out of the sums.
    std::vector<std::pair<std::size_t, std::size_t>> copies(double magnitudes, double smallest) {
        std::vector<std::pair<std::size_t, std::size_t>> found;
        for (std::size_t j = 0; j < configs_.size(); ++j) {
            const auto same = same_result_as(configs_[j], magnitudes, smallest);
            if (!same) continue;
            const auto k = std::find(configs_.begin(), configs_.end(), *same);
            // The equal configuration is not among the rows, so row j has nothing to copy and
            // stays to be summed.
            if (k == configs_.end()) continue;
            found.emplace_back(j, static_cast<std::size_t>(k - configs_.begin()));
            planned_[j] = true;
        }
        return found;
    }

    // The seed counts only for shuffled rows; for other orders it is ignored.
    bool of(std::size_t j, order_kind order, std::uint64_t seed) const {
        return configs_[j].order == order &&
               (order != order_kind::shuffled || configs_[j].seed == seed);
    }

    bool wanted(order_kind order) const {
        for (std::size_t j = 0; j < configs_.size(); ++j) {
            if (!planned_[j] && configs_[j].order == order) return true;
        }
        return false;
    }

    // The row not planned yet that sums as row j does, but in `order`,
    // where the two can be summed at once.
    std::optional<std::size_t> partner(std::size_t j, order_kind order) const {
        if (!sums_alongside(configs_[j])) return std::nullopt;
        for (std::size_t k = 0; k < configs_.size(); ++k) {
            configuration same = configs_[k];
            // With the order made equal, the comparison demands that everything else it covers
            // agrees too.
            same.order = configs_[j].order;
            if (!planned_[k] && configs_[k].order == order && same == configs_[j]) return k;
        }
        return std::nullopt;
    }

    // The rows of one arrangement; with `reverse`, also the rows of that
    // order that can be summed alongside, reading the array backwards.
    arranged_pass arranged(order_kind order, std::uint64_t seed,
                           std::optional<order_kind> reverse = std::nullopt) {
        arranged_pass pass{order, seed, {}, {}, {}};
        for (std::size_t j = 0; j < configs_.size() && reverse; ++j) {
            if (planned_[j] || configs_[j].order != order) continue;
            const auto k = partner(j, *reverse);
            if (!k) continue;
            pass.both_ways.push_back({j, *k});
            // Both are marked at once, so that a duplicate of row j must find another partner or
            // fall through to the loops below.
            planned_[j] = planned_[*k] = true;
        }
        for (std::size_t j = 0; j < configs_.size(); ++j) {
            if (planned_[j] || !of(j, order, seed) || configs_[j].method != method_kind::kahan)
                continue;
            configuration neumaier = configs_[j];
            neumaier.method = method_kind::neumaier;
            for (std::size_t k = 0; k < configs_.size(); ++k) {
                if (planned_[k] || configs_[k] != neumaier) continue;
                pass.kahan_neumaier.push_back({j, k});
                planned_[j] = planned_[k] = true;
                // One neumaier row for each kahan row; going on would pair row j again with a
                // duplicate.
                break;
            }
        }
        for (std::size_t j = 0; j < configs_.size(); ++j) {
            if (planned_[j] || !of(j, order, seed)) continue;
            pass.alone.push_back(j);
            planned_[j] = true;
        }
        return pass;
    }

    sorted_pass sorted() {
        sorted_pass pass;
        // Kept apart from planned_ because the last loop must still see the rows in fours to set
        // `made`. If they were marked planned, an order whose rows all sit in fours would count as
        // not made.
        std::vector<bool> taken(configs_.size());
        for (std::size_t j = 0; j < configs_.size(); ++j) {
            if (planned_[j] || taken[j] || configs_[j].order != sorted_orders[0]) continue;
            std::array<std::size_t, 4> rows{j};
            bool all = true;
            for (std::size_t o = 1; o < 4 && all; ++o) {
                const auto k = partner(j, sorted_orders[o]);
                // partner() knows nothing of `taken` and returns the first match, so a match
                // already in a four ends the attempt, and row j is summed alone.
                all = k && !taken[*k];
                if (all) rows[o] = *k;
            }
            if (!all) continue;
            pass.fours.push_back(rows);
            for (const std::size_t r : rows) taken[r] = true;
        }
        for (std::size_t j = 0; j < configs_.size(); ++j) {
            if (planned_[j]) continue;
            for (std::size_t o = 0; o < 4; ++o) {
                if (configs_[j].order != sorted_orders[o]) continue;
                // Set for rows in fours as well, since those need the order's pieces just as much.
                pass.made[o] = true;
                if (!taken[j]) pass.alone[o].push_back(j);
            }
        }
        return pass;
    }

    // A reference, not a copy: the configurations must outlive the planner.
    const std::vector<configuration>& configs_;
    // By row index: true once a row is copied or placed in an arranged pass. Rows of the sorted
    // pass are never marked.
    std::vector<bool> planned_;
};

}  // namespace

analysis_plan plan_analysis(const std::vector<configuration>& configs, double magnitudes,
                            double smallest) {
    return planner(configs).plan(magnitudes, smallest);
}

}  // namespace probe
