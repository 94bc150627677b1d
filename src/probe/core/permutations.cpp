#include "permutations.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "orders.h"
#include "steps.h"
#include "x87_precision.h"

namespace probe {
namespace {

class visitor {
public:
    visitor(unit_kind unit, std::span<const double> values) : unit_(unit), values_(values) {}

    void visit(std::size_t depth, const held_sum& sum, unsigned used) {
        if (depth == values_.size()) {
            record(unit_.result(sum));
            return;
        }
        for (std::size_t i = 0; i < values_.size(); ++i) {
            if ((used & (1u << i)) != 0) continue;
            order_[depth] = i;
            visit(depth + 1, unit_.add_at_held_precision(sum, values_[i]), used | (1u << i));
        }
    }

    std::vector<order_result> results() const {
        std::vector<order_result> out;
        out.reserve(seen_.size());
        for (const auto& [bits, result] : seen_) out.push_back(result);
        std::sort(out.begin(), out.end(), [](const order_result& a, const order_result& b) {
            return total_order_key(a.value) < total_order_key(b.value);
        });
        return out;
    }

private:
    void record(double value) {
        auto [it, fresh] = seen_.try_emplace(std::bit_cast<std::uint64_t>(value));
        order_result& result = it->second;
        if (fresh) {
            result.value = value;
            result.example.assign(order_.begin(),
                                  order_.begin() + static_cast<std::ptrdiff_t>(values_.size()));
            // Positions count from 1.
            std::transform(result.example.begin(), result.example.end(), result.example.begin(),
                           [](std::size_t p) { return p + 1; });
        }
        ++result.orders;
    }

    unit_stepper unit_;
    std::span<const double> values_;
    std::array<std::size_t, max_permuted_values> order_{};
    std::unordered_map<std::uint64_t, order_result> seen_;
};

}  // namespace

unit_orders every_order(unit_kind unit, std::span<const double> values) {
    if (values.size() > max_permuted_values) {
        throw std::length_error("every order of " + std::to_string(values.size()) +
                                " values: at most " + std::to_string(max_permuted_values));
    }
    unit_orders out;
    out.unit = unit;
    out.orders = 1;
    for (std::size_t k = 2; k <= values.size(); ++k) out.orders *= k;
    visitor v(unit, values);
    std::optional<x87::precision_scope> precision;
    if (facts_of(unit).is_x87()) precision.emplace(facts_of(unit).x87_precision);
    v.visit(0, held_sum{}, 0);
    out.results = v.results();
    return out;
}

std::vector<unit_orders> every_order_on_every_unit(std::span<const double> values) {
    std::vector<unit_orders> units(every_unit.size());
    std::transform(every_unit.begin(), every_unit.end(), units.begin(),
                   [&](unit_kind unit) { return every_order(unit, values); });
    return units;
}

}  // namespace probe
