#include "analysis.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "bounds.h"
#include "evaluate.h"
#include "exact_sum.h"
#include "orders.h"
#include "running_sum.h"
#include "ulps.h"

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
    // The rows of one order not filled yet, from the values arranged in it.
    const auto fill = [&](order_kind order, std::uint64_t seed, std::span<const double> arranged) {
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
        if (!two_running_sums::available(configs[j])) return std::nullopt;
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
    // The magnitude orders, merged from the ascending values a piece of
    // each at a time: rows of both that can be summed at once as two
    // running sums, the rest one each.
    const auto fill_magnitude_orders = [&](std::span<const double> ascending) {
        struct one_row {
            std::size_t row;
            std::unique_ptr<running_sum> sum;
        };
        struct two_rows {
            std::size_t smallest_first_row;
            std::size_t largest_first_row;
            two_running_sums sums;
        };
        std::vector<one_row> smallest_first;
        std::vector<one_row> largest_first;
        std::vector<two_rows> both;
        std::vector<bool> taken(configs.size());
        for (std::size_t j = 0; j < configs.size(); ++j) {
            if (done[j] || taken[j] || configs[j].order != order_kind::abs_ascending) continue;
            const auto k = partner(j, order_kind::abs_descending);
            if (!k || taken[*k]) continue;
            both.push_back({j, *k, two_running_sums(configs[j])});
            taken[j] = taken[*k] = true;
        }
        for (std::size_t j = 0; j < configs.size(); ++j) {
            if (done[j] || taken[j]) continue;
            if (configs[j].order == order_kind::abs_ascending)
                smallest_first.push_back({j, running_sum_of(configs[j])});
            if (configs[j].order == order_kind::abs_descending)
                largest_first.push_back({j, running_sum_of(configs[j])});
        }
        const auto add = [](const std::vector<one_row>& rows, std::span<const double> piece) {
            for (const one_row& r : rows) r.sum->add(piece);
        };
        if (!both.empty() || (!smallest_first.empty() && !largest_first.empty())) {
            in_both_magnitude_orders(
                ascending, [&](std::span<const double> smallest, std::span<const double> largest) {
                    for (two_rows& r : both) r.sums.add(smallest, largest.data(), 1);
                    add(smallest_first, smallest);
                    add(largest_first, largest);
                });
        } else if (!smallest_first.empty() || !largest_first.empty()) {
            auto& rows = smallest_first.empty() ? largest_first : smallest_first;
            in_magnitude_order(ascending, smallest_first.empty(),
                               [&](std::span<const double> piece) { add(rows, piece); });
        }
        for (const two_rows& r : both) {
            const auto [smallest, largest] = r.sums.results();
            set_row(r.smallest_first_row, smallest);
            set_row(r.largest_first_row, largest);
        }
        for (const auto* rows : {&smallest_first, &largest_first}) {
            for (const one_row& r : *rows) set_row(r.row, r.sum->result());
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
    // then ascending by one sort; the magnitude orders are merged from the
    // ascending one a piece at a time, and descending is ascending reversed.
    if (wanted(order_kind::reversed)) {
        arrange_in_place(order_kind::reversed, 0, values);
        fill(order_kind::reversed, 0, values);
    }
    if (!wanted(order_kind::ascending) && !wanted(order_kind::descending) &&
        !wanted(order_kind::abs_ascending) && !wanted(order_kind::abs_descending))
        return a;
    arrange_in_place(order_kind::ascending, 0, values);
    fill_both_ways(order_kind::ascending, order_kind::descending, values);
    fill_magnitude_orders(values);
    if (wanted(order_kind::descending)) {
        arrange_in_place(order_kind::reversed, 0, values);
        fill(order_kind::descending, 0, values);
    }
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
