/*
 * Counts the results of all n! orders without visiting each one. The search goes layer by layer:
 * layer k holds the distinct pairs of values used and sum held after k additions, and each state
 * is extended by each value it has not used. Paths that meet in a state add their counts and keep
 * the smaller first order. The last layer's sums are then rounded to results, merged again by
 * their bits and sorted.
 */
#include "core/permutations.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "core/orders.h"
#include "core/steps.h"
#include "core/unit_scope.h"

namespace probe {
namespace {

// A state: the values added so far, as a mask, and the sum the unit holds.
struct state_key {
    // Bit i stands for values[i], so equal values at different positions stay distinct: {1, 1} has
    // two orders.
    std::uint32_t used = 0;
    unit_stepper::held_bits sum;
    bool operator==(const state_key&) const = default;
};

struct state_hash {
    std::size_t operator()(const state_key& k) const {
        // The mask fills the lower half and the sum's high part the upper; the final shift brings
        // upper bits of the product down into the lower ones. A collision costs only time, since
        // equality compares the whole key.
        const std::uint64_t mixed =
            (k.sum.low ^ (std::uint64_t{k.sum.high} << 32 | k.used)) * 0x9E3779B97F4A7C15;
        return static_cast<std::size_t>(mixed ^ (mixed >> 29));
    }
};

using positions = std::array<std::uint8_t, max_permuted_values>;

struct state {
    // cppcheck-suppress unusedStructMember
    held_sum sum;
    std::uint64_t orders = 0;
    positions first;  // the first order in lexicographic order, from 0, unused places 0
};

using layer = std::unordered_map<state_key, state, state_hash>;

// Adds `orders` orders with first order `first` to a state.
void merge(state& into, std::uint64_t orders, const positions& first) {
    // The two sets of orders are disjoint, so their counts add, to 16! at most. Both arrays have
    // the same number of places filled and zeros after them, so the comparison is decided by the
    // filled places.
    into.orders += orders;
    if (first < into.first) into.first = first;
}

}  // namespace

// For {1, 2, 3} the layers after the start hold 3, 3 and 1 states; each pair is reached by 2
// orders, and the last state by 3 * 2 = 6. No values at all give one result, the empty sum, with
// one order and an empty example.
unit_orders every_order(unit_kind unit, std::span<const double> values, std::size_t state_budget) {
    if (values.size() > max_permuted_values) {
        throw std::length_error("every order of " + std::to_string(values.size()) +
                                " values: at most " + std::to_string(max_permuted_values));
    }
    unit_orders out;
    out.unit = unit;
    out.orders = 1;
    for (std::size_t k = 2; k <= values.size(); ++k) out.orders *= k;

    const unit_stepper stepper(unit);
    const unit_scope scope(facts_of(unit));
    std::size_t states = 0;
    layer current;
    current.emplace(state_key{0, stepper.bits(held_sum{})}, state{held_sum{}, 1, positions{}});
    for (std::size_t k = 0; k < values.size(); ++k) {
        layer next;
        // Each state has values.size() - k values left to add, so this bounds the next layer and
        // spares it rehashing.
        next.reserve(current.size() * (values.size() - k));
        for (const auto& [key, from] : current) {
            for (std::size_t i = 0; i < values.size(); ++i) {
                if ((key.used & (1u << i)) != 0) continue;
                const held_sum sum = stepper.add_at_held_precision(from.sum, values[i]);
                positions first = from.first;
                first[k] = static_cast<std::uint8_t>(i);
                const auto [it, fresh] =
                    next.try_emplace(state_key{key.used | (1u << i), stepper.bits(sum)});
                if (fresh) {
                    it->second = state{sum, from.orders, first};
                    // The count runs over all layers, without the starting state: {1, 2, 3} makes
                    // 7, so a budget of 6 would throw at step 3.
                    if (++states > state_budget) throw too_many_states(k + 1, states);
                } else {
                    merge(it->second, from.orders, first);
                }
            }
        }
        current.swap(next);
    }

    // The results, each from the states whose sums round to it.
    std::unordered_map<std::uint64_t, state> results;
    // These states have used every value and differ only in the sum held. Where a unit holds more
    // bits than a binary64, several can round to one result.
    for (const auto& [key, end] : current) {
        const double value = stepper.result(end.sum);
        const auto [it, fresh] = results.try_emplace(std::bit_cast<std::uint64_t>(value));
        if (fresh) {
            it->second = state{end.sum, end.orders, end.first};
        } else {
            merge(it->second, end.orders, end.first);
        }
    }
    for (const auto& [bits, found] : results) {
        order_result r;
        r.value = std::bit_cast<double>(bits);
        r.orders = found.orders;
        r.example.resize(values.size());
        // Positions count from 1.
        std::transform(found.first.begin(),
                       found.first.begin() + static_cast<std::ptrdiff_t>(values.size()),
                       r.example.begin(), [](std::uint8_t p) { return std::size_t{p} + 1; });
        out.results.push_back(r);
    }
    // The map's iteration order is unspecified; total_order_key gives a fixed one, with -0 before
    // +0 and a place for NaNs.
    std::sort(out.results.begin(), out.results.end(),
              [](const order_result& a, const order_result& b) {
                  return total_order_key(a.value) < total_order_key(b.value);
              });
    return out;
}

// The budget applies to each unit by itself, but an exception from one unit discards the results
// of the others.
std::vector<unit_orders> every_order_on_every_unit(std::span<const double> values) {
    std::vector<unit_orders> units(every_unit.size());
    std::transform(every_unit.begin(), every_unit.end(), units.begin(),
                   [&](unit_kind unit) { return every_order(unit, values); });
    return units;
}

}  // namespace probe
