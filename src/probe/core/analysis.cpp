#include "analysis.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <set>

#include "bounds.h"
#include "evaluate.h"
#include "exact_sum.h"
#include "orders.h"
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

analysis analyse(std::span<const double> values, const std::vector<configuration>& configs) {
    analysis a;
    a.count = values.size();
    a.exact = exact_sum(values);
    a.magnitudes = exact_sum_of_magnitudes(values);
    a.rows.resize(configs.size());
    std::vector<double> arranged(values.size());
    std::vector<bool> done(configs.size(), false);
    for (std::size_t i = 0; i < configs.size(); ++i) {
        if (done[i]) continue;
        arrange(configs[i].order, configs[i].seed, values, arranged);
        for (std::size_t j = i; j < configs.size(); ++j) {
            if (done[j] || configs[j].order != configs[i].order ||
                configs[j].seed != configs[i].seed)
                continue;
            row& r = a.rows[j];
            r.config = configs[j];
            r.result = sum_in_unit(configs[j], arranged);
            r.bound = error_bound(configs[j], a.count, a.magnitudes, a.exact);
            r.past_bound = is_past_bound(r.result, a.exact, r.bound);
            done[j] = true;
        }
    }
    return a;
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
