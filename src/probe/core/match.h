// Which configurations give a value: the answer to "which way of summing
// made this number?".
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/configuration.h"
#include "core/permutations.h"
#include "core/printed.h"

namespace probe {

struct unit_match {
    unit_kind unit = unit_kind::xmm;
    std::uint64_t total = 0;  // orders of the values
    order_result result;      // how many give the value, and one of them
};

// A value asked about: the binary64 it reads as, and how it was printed
// when its digits are too few to name one binary64. A value beyond the
// binary64 range reads as the infinity of its sign, which only a sum that
// overflowed gives, and keeps its text; a NaN is matched by every NaN.
struct match_target {
    double value = 0;
    std::optional<printed_form> printed;
    std::optional<std::string> beyond;  // the text of a value beyond binary64
};

// A sum split among threads that gives the value when its threads arrive
// in some orders.
struct arrival_match {
    configuration config;
    std::uint64_t orders = 0;  // orders of arrival that give it
    std::uint64_t total = 0;   // T!
};

struct match_result {
    double value = 0;
    std::optional<printed_form> printed;
    std::optional<std::string> beyond;
    // Each that gives it exactly: the rows of tools first (tools.h).
    std::vector<configuration> configs;
    // For a NaN, the bits of the NaN each of those gives, in their order.
    std::vector<double> nans;
    std::vector<unit_match> orders;  // units on which some order gives it
    // openmp:T, for T of common_thread_counts up to max_arrival_threads,
    // where some orders of arrival give it and others do not.
    std::vector<arrival_match> arrivals;
    // Those whose result is not the value but, printed as it was, reads as it.
    std::vector<std::pair<configuration, double>> printed_configs;
    std::vector<unit_match> printed_orders;
    // When nothing gives it: the three configurations nearest to it.
    std::vector<std::pair<configuration, double>> nearest;

    bool exactly() const { return !configs.empty() || !orders.empty() || !arrivals.empty(); }
    bool matched() const {
        return exactly() || !printed_configs.empty() || !printed_orders.empty();
    }
};

// Every order of the values is searched too when there are at most this
// many: their states stay far within the budget (at most C(10,5) * 5! =
// 30,240 a step).
inline constexpr std::size_t max_matched_permuted_values = 10;
// Many values are summed on `threads` threads, as analyse sums them.
std::vector<match_result> match_values(std::span<const match_target> targets,
                                       std::span<const double> values, unsigned threads = 1);

}  // namespace probe
