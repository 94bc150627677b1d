#include "core/analysis.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "core/bounds.h"
#include "core/evaluate.h"
#include "core/exact_sum.h"
#include "core/orders.h"
#include "core/running_sum.h"
#include "core/same_results.h"
#include "core/ulps.h"

namespace probe {
namespace {

bool is_past_bound(double result, double exact, double bound) {
    if (std::isnan(exact) || std::isinf(exact)) return false;
    if (!std::isfinite(result)) return true;
    const scaled diff = difference_of(result, exact);
    // The exact sum is itself rounded: allow its half ulp.
    const double allowed = bound + std::ldexp(0.5, ulp_exponent(exact));
    return std::ldexp(std::fabs(diff.d), diff.scale) > allowed;
}

}  // namespace

row row_of(const configuration& config, double result, std::size_t count, double magnitudes,
           double exact) {
    row r;
    r.config = config;
    r.result = result;
    r.bound = error_bound(config, count, magnitudes, exact);
    r.past_bound = is_past_bound(r.result, exact, r.bound);
    r.measured = measures_of(result, r.bound, exact);
    return r;
}

analysis analyse_in_place(std::span<double> values, const std::vector<configuration>& configs) {
    analysis a;
    a.count = values.size();
    a.exact = exact_sum(values);
    a.magnitudes = exact_sum_of_magnitudes(values);
    a.rows.resize(configs.size());
    std::vector<bool> done(configs.size());
    const auto set_row = [&](std::size_t j, double result) {
        a.rows[j] = row_of(configs[j], result, a.count, a.magnitudes, a.exact);
        done[j] = true;
    };
    // Rows whose result another row's is: left out of the sums, copied at
    // the end.
    std::vector<std::pair<std::size_t, std::size_t>> copies;
    for (std::size_t j = 0; j < configs.size(); ++j) {
        const auto same = same_result_as(configs[j], a.magnitudes);
        if (!same) continue;
        const auto k = std::find(configs.begin(), configs.end(), *same);
        if (k == configs.end()) continue;
        copies.emplace_back(j, static_cast<std::size_t>(k - configs.begin()));
        done[j] = true;
    }
    // The rows of one order not filled yet, from the values arranged in it;
    // a kahan row and the neumaier row of its order and unit in one pass.
    const auto fill = [&](order_kind order, std::uint64_t seed, std::span<const double> arranged) {
        for (std::size_t j = 0; j < configs.size(); ++j) {
            if (done[j] || configs[j].order != order || configs[j].method != method_kind::kahan ||
                (order == order_kind::shuffled && configs[j].seed != seed))
                continue;
            configuration neumaier = configs[j];
            neumaier.method = method_kind::neumaier;
            for (std::size_t k = 0; k < configs.size(); ++k) {
                if (done[k] || configs[k] != neumaier) continue;
                const auto sums = kahan_and_neumaier_sums(configs[j].unit, arranged);
                set_row(j, sums[0]);
                set_row(k, sums[1]);
                break;
            }
        }
        for (std::size_t j = 0; j < configs.size(); ++j) {
            if (done[j] || configs[j].order != order ||
                (order == order_kind::shuffled && configs[j].seed != seed))
                continue;
            set_row(j, sum_in_unit(configs[j], arranged));
        }
    };
    const auto wanted = [&](order_kind order) {
        for (std::size_t j = 0; j < configs.size(); ++j) {
            if (!done[j] && configs[j].order == order) return true;
        }
        return false;
    };
    // The row not filled yet that sums as row j does, but in `order`, where
    // the two can be summed at once.
    const auto partner = [&](std::size_t j, order_kind order) -> std::optional<std::size_t> {
        if (!sums_alongside(configs[j])) return std::nullopt;
        for (std::size_t k = 0; k < configs.size(); ++k) {
            configuration same = configs[k];
            same.order = configs[j].order;
            if (!done[k] && configs[k].order == order && same == configs[j]) return k;
        }
        return std::nullopt;
    };
    // The rows of `order`, and of its reverse those that can be summed
    // alongside them: the values arranged in `order`, read both ways.
    const auto fill_both_ways = [&](order_kind order, order_kind reverse,
                                    std::span<const double> arranged) {
        for (std::size_t j = 0; j < configs.size() && !arranged.empty(); ++j) {
            if (done[j] || configs[j].order != order) continue;
            const auto k = partner(j, reverse);
            if (!k) continue;
            two_running_sums sums(configs[j]);
            sums.add(arranged, &arranged.back(), -1);
            const auto [forward, backward] = sums.results();
            set_row(j, forward);
            set_row(*k, backward);
        }
        fill(order, 0, arranged);
    };
    // The sorted orders, a piece of each at a time from the ascending
    // values: rows of one configuration in all four summed at once as four
    // running sums, the rest one each.
    const auto fill_sorted_orders = [&](std::span<const double> ascending) {
        struct one_row {
            std::size_t row;
            std::unique_ptr<running_sum> sum;
        };
        struct four_rows {
            std::array<std::size_t, 4> rows;
            four_running_sums sums;
        };
        std::vector<four_rows> fours;
        std::array<std::vector<one_row>, 4> ones;
        std::vector<bool> taken(configs.size());
        for (std::size_t j = 0; j < configs.size(); ++j) {
            if (done[j] || taken[j] || configs[j].order != sorted_orders[0]) continue;
            std::array<std::size_t, 4> rows{j};
            bool all = true;
            for (std::size_t o = 1; o < 4 && all; ++o) {
                const auto k = partner(j, sorted_orders[o]);
                all = k && !taken[*k];
                if (all) rows[o] = *k;
            }
            if (!all) continue;
            fours.push_back({rows, four_running_sums(configs[j])});
            for (const std::size_t r : rows) taken[r] = true;
        }
        std::array<bool, 4> made{};
        for (std::size_t j = 0; j < configs.size(); ++j) {
            if (done[j]) continue;
            for (std::size_t o = 0; o < 4; ++o) {
                if (configs[j].order != sorted_orders[o]) continue;
                made[o] = true;
                if (!taken[j]) ones[o].push_back({j, running_sum_of(configs[j])});
            }
        }
        in_sorted_orders(ascending, made,
                         [&](const std::array<std::span<const double>, 4>& pieces) {
                             for (four_rows& r : fours) r.sums.add(pieces);
                             for (std::size_t o = 0; o < 4; ++o) {
                                 for (const one_row& r : ones[o]) r.sum->add(pieces[o]);
                             }
                         });
        for (const four_rows& r : fours) {
            const auto results = r.sums.results();
            for (std::size_t o = 0; o < 4; ++o) set_row(r.rows[o], results[o]);
        }
        for (const auto& rows : ones) {
            for (const one_row& r : rows) set_row(r.row, r.sum->result());
        }
    };
    fill_both_ways(order_kind::given, order_kind::reversed, values);
    std::vector<double> shuffled;
    for (std::size_t i = 0; i < configs.size(); ++i) {
        const configuration& c = configs[i];
        if (done[i] || c.order != order_kind::shuffled) continue;
        shuffled.assign(values.begin(), values.end());
        arrange_in_place(order_kind::shuffled, c.seed, shuffled);
        fill(order_kind::shuffled, c.seed, shuffled);
    }
    shuffled = std::vector<double>();
    // The values arranged in place: reversed where a row still needs it,
    // then ascending by one sort, from which every sorted order is read.
    if (wanted(order_kind::reversed)) {
        arrange_in_place(order_kind::reversed, 0, values);
        fill(order_kind::reversed, 0, values);
    }
    if (std::any_of(sorted_orders.begin(), sorted_orders.end(), wanted)) {
        arrange_in_place(order_kind::ascending, 0, values);
        fill_sorted_orders(values);
    }
    for (const auto& [j, k] : copies) set_row(j, a.rows[k].result);
    return a;
}

analysis analyse(std::span<const double> values, const std::vector<configuration>& configs) {
    std::vector<double> copy(values.begin(), values.end());
    return analyse_in_place(copy, configs);
}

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

}  // namespace probe
