// A way of summing: the order the values are added in, the unit that holds
// the running sum, and the method. Named ORDER/UNIT/METHOD, for example
// given/xmm/recursive or shuffled:7/float/lanes:8.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/compiled_loops.h"
#include "core/library_reductions.h"
#include "core/partition_schemes.h"
#include "core/units.h"

namespace probe {

enum class order_kind {
    given,
    reversed,
    ascending,
    descending,
    abs_ascending,
    abs_descending,
    shuffled
};

// Every order but shuffled, which takes a seed.
inline constexpr std::array<order_kind, 6> fixed_orders = {
    order_kind::given,      order_kind::reversed,      order_kind::ascending,
    order_kind::descending, order_kind::abs_ascending, order_kind::abs_descending};

enum class method_kind {
    recursive,
    pairwise,
    kahan,
    neumaier,
    lanes,
    compiled,
    library,
    partitioned
};

// The running sums a lanes:K method may keep.
inline constexpr std::array<unsigned, 4> lane_counts = {2, 4, 8, 16};

// The threads a partitioned method, openmp:T or java-parallel:T, may name.
inline constexpr unsigned max_threads = 256;

struct configuration {
    order_kind order = order_kind::given;
    std::uint64_t seed = 0;  // for shuffled
    unit_kind unit = unit_kind::xmm;
    method_kind method = method_kind::recursive;
    unsigned lanes = 0;                                         // for lanes: one of lane_counts
    compiled_loop loop = compiled_loop::gcc_sse2;               // for compiled
    library_reduction library = library_reduction::std_reduce;  // for library
    unsigned head = 0;  // for Eigen's library rows: the first aligned value
    partition_scheme partition = partition_scheme::openmp;  // for partitioned
    unsigned threads = 0;                                   // for partitioned: 1 to max_threads

    bool operator==(const configuration&) const = default;
};

// A name parsed, or the reason it names no configuration.
struct parsed_configuration {
    std::optional<configuration> config;
    std::string error;
};

parsed_configuration parse_configuration(std::string_view name);

// The same order and method, perhaps on two units: their steps pair one to
// one, and their running sums part at a step.
bool same_steps(const configuration& a, const configuration& b);
std::string name_of(const configuration& config);

// The orders' names as a configuration gives them, shuffled's as
// "shuffled:SEED".
std::vector<std::string> order_name_list();

// The rows of a report with no --config: the six fixed orders on xmm, x87-64
// and x87-53 with the running sum, then given/xmm with pairwise, kahan and
// neumaier.
std::vector<configuration> default_configurations();

// What --match searches: every fixed order with every unit and method,
// the partitioned ones with the thread counts of common_thread_counts.
std::vector<configuration> every_fixed_configuration();

// The thread counts a scheme runs with: for OpenMP 2, 4, 8 and this
// machine's cores; for Java's common pool, one fewer than those cores.
std::vector<unsigned> common_thread_counts(partition_scheme scheme);

}  // namespace probe
