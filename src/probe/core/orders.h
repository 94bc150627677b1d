// The orders in which a configuration adds the values.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "core/configuration.h"

namespace probe {

class sorted_running_sums;  // sorted_running_sums.h

// Keys whose unsigned order is IEEE 754's total order of the values: -NaN <
// -inf < ... < -0 < +0 < ... < +inf < +NaN.
constexpr std::uint64_t total_order_key(double x) {
    const auto bits = std::bit_cast<std::uint64_t>(x);
    constexpr std::uint64_t sign_bit = std::uint64_t{1} << 63;
    return (bits & sign_bit) != 0 ? ~bits : bits | sign_bit;
}

constexpr double value_of_total_order_key(std::uint64_t key) {
    constexpr std::uint64_t sign_bit = std::uint64_t{1} << 63;
    return std::bit_cast<double>((key & sign_bit) != 0 ? key & ~sign_bit : ~key);
}

// Keys in order of magnitude, a negative value before a positive one of the
// same magnitude.
constexpr std::uint64_t magnitude_key(double x) {
    const auto bits = std::bit_cast<std::uint64_t>(x);
    constexpr std::uint64_t sign_bit = std::uint64_t{1} << 63;
    return (bits & ~sign_bit) << 1 | ((bits & sign_bit) != 0 ? 0 : 1);
}

constexpr double value_of_magnitude_key(std::uint64_t key) {
    constexpr std::uint64_t sign_bit = std::uint64_t{1} << 63;
    return std::bit_cast<double>(key >> 1 | ((key & 1) != 0 ? 0 : sign_bit));
}

// Puts the values in the given order, from the order they are in now:
// reversed and shuffled rearrange that order, the sorted orders do not
// depend on it.
//  - ascending follows total_order_key; descending is ascending reversed.
//  - abs-ascending follows magnitude_key; abs-descending is it reversed.
//  - shuffled:SEED is a Fisher-Yates shuffle driven by SplitMix64 from SEED,
//    the same on every platform.
//  Values are radix sorted by their keys (radix_sort.h), on as many
//  threads as shared_work allows of `threads`.
void arrange_in_place(order_kind order, std::uint64_t seed, std::span<double> values,
                      unsigned threads = 1);

// The orders made from the values sorted ascending, in the order
// in_sorted_orders hands them over.
inline constexpr std::array<order_kind, 4> sorted_orders = {
    order_kind::ascending, order_kind::descending, order_kind::abs_ascending,
    order_kind::abs_descending};

// The values of `ascending`, which is in ascending order, in each of the
// sorted orders, a piece of each at a time, the pieces of the same length,
// one linear pass; only the orders `wanted` are made, the others' pieces are
// empty. Ascending is read as it is and descending backwards; the magnitude
// orders are its negative run read backwards merged with its positive run:
// smallest first is abs-ascending, a negative before a positive of the same
// magnitude, and largest first its exact reverse, abs-descending.
// `alongside`, where given, sums its orders of each piece in the loop that
// makes it, before `take` has the piece.
void in_sorted_orders(
    std::span<const double> ascending, const std::array<bool, 4>& wanted,
    const std::function<void(const std::array<std::span<const double>, 4>&)>& take,
    sorted_running_sums* alongside = nullptr);

// The same order as positions in `values`, from 0; values are counted in 32
// bits, as the kernels count them.
std::vector<std::uint32_t> positions_in_order(order_kind order, std::uint64_t seed,
                                              std::span<const double> values);

// The positions of an order, from 0: worked out as they are asked for where
// the order keeps or reverses the values' places, held (4 bytes a value)
// where it rearranges them.
class order_positions {
public:
    order_positions(order_kind order, std::uint64_t seed, std::span<const double> values);
    // The positions of `order` where those of `known` are at hand: a copy
    // where the two orders are one, reversed where one is the other
    // reversed (descending is ascending reversed, and so on), made anew
    // otherwise. One sort serves two configurations of a diff.
    order_positions(order_kind order, std::uint64_t seed, std::span<const double> values,
                    order_kind known_order, std::uint64_t known_seed, const order_positions& known);

    std::size_t size() const { return count_; }
    std::uint32_t operator[](std::size_t k) const {
        if (!held_.empty()) return held_[k];
        return static_cast<std::uint32_t>(reversed_ ? count_ - 1 - k : k);
    }

private:
    std::size_t count_;
    bool reversed_;
    std::vector<std::uint32_t> held_;
};

}  // namespace probe
