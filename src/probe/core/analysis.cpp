#include "analysis.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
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
    // The rows of one order, from the values arranged in it.
    const auto fill = [&](order_kind order, std::uint64_t seed, std::span<const double> arranged) {
        for (std::size_t j = 0; j < configs.size(); ++j) {
            if (configs[j].order != order ||
                (order == order_kind::shuffled && configs[j].seed != seed))
                continue;
            a.rows[j] = row_of(configs[j], sum_in_unit(configs[j], arranged), a.count, a.magnitudes,
                               a.exact);
        }
    };
    const auto wanted = [&](order_kind order) {
        return std::any_of(configs.begin(), configs.end(),
                           [order](const configuration& c) { return c.order == order; });
    };
    fill(order_kind::given, 0, values);
    std::vector<double> shuffled;
    for (std::size_t i = 0; i < configs.size(); ++i) {
        const configuration& c = configs[i];
        const auto same_seed = [&](const configuration& earlier) {
            return earlier.order == order_kind::shuffled && earlier.seed == c.seed;
        };
        if (c.order != order_kind::shuffled ||
            std::any_of(configs.begin(), configs.begin() + static_cast<std::ptrdiff_t>(i),
                        same_seed))
            continue;
        shuffled.assign(values.begin(), values.end());
        arrange_in_place(order_kind::shuffled, c.seed, shuffled);
        fill(order_kind::shuffled, c.seed, shuffled);
    }
    shuffled = std::vector<double>();
    // The values arranged in place: reversed, then ascending by one sort;
    // the magnitude orders are merged from the ascending one a piece at a
    // time, and descending is ascending reversed.
    const auto fill_in_magnitude_order = [&](order_kind order) {
        std::vector<std::size_t> rows;
        std::vector<std::unique_ptr<running_sum>> sums;
        for (std::size_t j = 0; j < configs.size(); ++j) {
            if (configs[j].order != order) continue;
            rows.push_back(j);
            sums.push_back(running_sum_of(configs[j]));
        }
        in_magnitude_order(values, order == order_kind::abs_descending,
                           [&](std::span<const double> piece) {
                               for (const auto& sum : sums) sum->add(piece);
                           });
        for (std::size_t k = 0; k < rows.size(); ++k) {
            a.rows[rows[k]] =
                row_of(configs[rows[k]], sums[k]->result(), a.count, a.magnitudes, a.exact);
        }
    };
    if (wanted(order_kind::reversed)) {
        arrange_in_place(order_kind::reversed, 0, values);
        fill(order_kind::reversed, 0, values);
    }
    const bool sorted_wanted = wanted(order_kind::ascending) || wanted(order_kind::descending) ||
                               wanted(order_kind::abs_ascending) ||
                               wanted(order_kind::abs_descending);
    if (!sorted_wanted) return a;
    arrange_in_place(order_kind::ascending, 0, values);
    fill(order_kind::ascending, 0, values);
    for (const order_kind order : {order_kind::abs_ascending, order_kind::abs_descending}) {
        if (wanted(order)) fill_in_magnitude_order(order);
    }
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
