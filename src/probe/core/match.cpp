#include "core/match.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <optional>

#include "core/analysis.h"
#include "core/orders.h"
#include "core/partitioned.h"
#include "core/same_results.h"
#include "core/shared_work.h"
#include "core/tools.h"
#include "core/ulps.h"

namespace probe {
namespace {

bool same_bits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// A result gives the value when it has its bits; any NaN gives a NaN, whose
// payload depends on the unit and not on the sum.
bool gives(double result, double value) {
    return std::isnan(value) ? std::isnan(result) : same_bits(result, value);
}

// The sums split among threads over every order of arrival, for each fixed
// order, SSE unit and thread count that can be searched; a flush-to-zero
// unit's are its unit's where the analysis `a` of the values says they are
// the same (same_results.h).
std::vector<std::pair<configuration, arrivals>> every_arrival(std::span<const double> values,
                                                              const analysis& a, unsigned threads) {
    std::vector<std::pair<configuration, arrivals>> out;
    std::vector<double> arranged(values.begin(), values.end());
    for (const order_kind order : fixed_orders) {
        // Each of the fixed orders after the first two is the one before it
        // reversed, or a sort.
        if (order == order_kind::given) {
            std::copy(values.begin(), values.end(), arranged.begin());
        } else if (order == order_kind::reversed || order == order_kind::descending ||
                   order == order_kind::abs_descending) {
            std::reverse(arranged.begin(), arranged.end());
        } else {
            arrange_in_place(order, 0, arranged, threads_for(threads, arranged.size()));
        }
        std::vector<configuration> searched;
        for (const unit_kind unit : every_unit) {
            if (facts_of(unit).is_x87()) continue;
            for (const unsigned t : common_thread_counts(partition_scheme::openmp)) {
                if (t > max_arrival_threads) continue;
                configuration c{order, 0, unit, method_kind::partitioned, 0};
                c.threads = t;
                searched.push_back(c);
            }
        }
        std::vector<std::optional<arrivals>> found(searched.size());
        const auto same_as = [&](const configuration& c) {
            const auto same = same_result_as(c, a.magnitudes, a.smallest);
            const auto k =
                same ? std::find(searched.begin(), searched.end(), *same) : searched.end();
            return static_cast<std::size_t>(k - searched.begin());
        };
        share_work(threads_for(threads, values.size()), searched.size(),
                   [&](std::size_t k, unsigned) {
                       if (same_as(searched[k]) == searched.size())
                           found[k] = arrivals_of(searched[k], arranged);
                   });
        for (std::size_t k = 0; k < searched.size(); ++k) {
            const std::size_t same = same_as(searched[k]);
            out.emplace_back(searched[k], same == searched.size() ? *found[k] : *found[same]);
        }
    }
    return out;
}

// How far a result lies from the value, in units in the last place of the
// value; infinite when beyond the binary64 range or not comparable.
double distance(double result, double value) {
    const scaled error = error_in_ulps(result, value);
    const double d = std::ldexp(std::fabs(error.d), error.scale);
    return std::isnan(d) ? std::numeric_limits<double>::infinity() : d;
}

}  // namespace

std::vector<match_result> match_values(std::span<const match_target> targets,
                                       std::span<const double> values, unsigned threads) {
    const analysis a = analyse(values, every_fixed_configuration(), threads);
    const std::vector<unit_orders> permuted = values.size() <= max_matched_permuted_values
                                                  ? every_order_on_every_unit(values)
                                                  : std::vector<unit_orders>{};
    const auto arrived = every_arrival(values, a, threads);
    std::vector<match_result> out;
    for (const match_target& t : targets) {
        const double target = t.value;
        match_result m;
        m.value = target;
        m.printed = t.printed;
        m.beyond = t.beyond;
        const auto as_printed = [&](double result) {
            return t.printed && !gives(result, target) && reads_as(result, *t.printed);
        };
        for (const row& r : a.rows) {
            if (gives(r.result, target)) {
                m.configs.push_back(r.config);
                if (std::isnan(target)) m.nans.push_back(r.result);
            }
            if (as_printed(r.result)) m.printed_configs.emplace_back(r.config, r.result);
        }
        for (const unit_orders& u : permuted) {
            for (const order_result& result : u.results) {
                if (gives(result.value, target)) m.orders.push_back({u.unit, u.orders, result});
                if (as_printed(result.value))
                    m.printed_orders.push_back({u.unit, u.orders, result});
            }
        }
        for (const auto& [config, found] : arrived) {
            std::uint64_t orders = 0;
            for (const arrival_result& r : found.results) {
                // cppcheck-suppress useStlAlgorithm
                if (gives(r.value, target)) orders += r.orders;
            }
            // Where every order gives it, the thread-order row above says so.
            if (orders != 0 && orders != found.total)
                m.arrivals.push_back({config, orders, found.total});
        }
        // The rows of tools first, the most used first; NaNs' bits with them.
        std::vector<std::size_t> by_tool(m.configs.size());
        std::iota(by_tool.begin(), by_tool.end(), 0);
        std::stable_sort(by_tool.begin(), by_tool.end(), [&](std::size_t x, std::size_t y) {
            return tool_rank(m.configs[x]) < tool_rank(m.configs[y]);
        });
        std::vector<configuration> configs;
        std::vector<double> nans;
        for (const std::size_t k : by_tool) {
            configs.push_back(m.configs[k]);
            if (!m.nans.empty()) nans.push_back(m.nans[k]);
        }
        m.configs = std::move(configs);
        m.nans = std::move(nans);
        if (!m.matched()) {
            std::vector<std::pair<configuration, double>> ranked(a.rows.size());
            std::transform(a.rows.begin(), a.rows.end(), ranked.begin(), [](const row& r) {
                return std::pair{r.config, r.result};
            });
            std::stable_sort(ranked.begin(), ranked.end(), [&](const auto& x, const auto& y) {
                return distance(x.second, target) < distance(y.second, target);
            });
            ranked.resize(std::min<std::size_t>(ranked.size(), 3));
            m.nearest = ranked;
        }
        out.push_back(m);
    }
    return out;
}

}  // namespace probe
