#include "core/match.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "core/analysis.h"
#include "core/ulps.h"

namespace probe {
namespace {

bool same_bits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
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
                                       std::span<const double> values) {
    const analysis a = analyse(values, every_fixed_configuration());
    const std::vector<unit_orders> permuted = values.size() <= max_matched_permuted_values
                                                  ? every_order_on_every_unit(values)
                                                  : std::vector<unit_orders>{};
    std::vector<match_result> out;
    for (const match_target& t : targets) {
        const double target = t.value;
        match_result m;
        m.value = target;
        m.printed = t.printed;
        const auto as_printed = [&](double result) {
            return t.printed && !same_bits(result, target) && reads_as(result, *t.printed);
        };
        for (const row& r : a.rows) {
            if (same_bits(r.result, target)) m.configs.push_back(r.config);
            if (as_printed(r.result)) m.printed_configs.emplace_back(r.config, r.result);
        }
        for (const unit_orders& u : permuted) {
            for (const order_result& result : u.results) {
                if (same_bits(result.value, target)) m.orders.push_back({u.unit, u.orders, result});
                if (as_printed(result.value))
                    m.printed_orders.push_back({u.unit, u.orders, result});
            }
        }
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
