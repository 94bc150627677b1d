/*
 * Turns the text ORDER/UNIT/METHOD into a configuration and back, and builds the ready-made lists
 * of configurations. Parsing splits the text at its slashes, looks up each part in a name table,
 * and then checks that unit and method go together; the first problem met ends it with a message
 * that names the choices or the rule broken. Naming reads the same tables in the other direction,
 * so a parsed configuration gets a name that parses to the same one. The list builders fill in
 * rows directly, without the parser, so they have to keep to its rules about units and methods
 * themselves.
 */
#include "core/configuration.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <thread>
#include <utility>

#include "common/quoted.h"

namespace probe {
namespace {

// The shuffled order has no row here because its name carries a seed; parse_configuration and
// name_of treat it apart, through shuffled_prefix.
constexpr std::pair<order_kind, std::string_view> order_names[] = {
    {order_kind::given, "given"},
    {order_kind::reversed, "reversed"},
    {order_kind::ascending, "ascending"},
    {order_kind::descending, "descending"},
    {order_kind::abs_ascending, "abs-ascending"},
    {order_kind::abs_descending, "abs-descending"},
};

// Methods whose whole name is one fixed word. The lane, partitioned, compiled and library methods
// are matched by a prefix or by their own tables.
constexpr std::pair<method_kind, std::string_view> method_names[] = {
    {method_kind::recursive, "recursive"},
    {method_kind::pairwise, "pairwise"},
    {method_kind::kahan, "kahan"},
    {method_kind::neumaier, "neumaier"},
};

// The colon is part of the prefix, so a bare "shuffled" or "lanes" does not match and ends as an
// unknown order or method.
constexpr std::string_view shuffled_prefix = "shuffled:";
constexpr std::string_view lanes_prefix = "lanes:";

template <class Kind, std::size_t N>
std::optional<Kind> find(const std::pair<Kind, std::string_view> (&table)[N],
                         std::string_view name) {
    for (const auto& [kind, text] : table) {
        if (text == name) return kind;
    }
    return std::nullopt;
}

// Gives an empty view for a kind that has no row, which is why name_of deals with shuffled orders
// and with the methods outside method_names before calling this.
template <class Kind, std::size_t N>
std::string_view text_of(const std::pair<Kind, std::string_view> (&table)[N], Kind kind) {
    for (const auto& [k, text] : table) {
        if (k == kind) return text;
    }
    return {};
}

// Accepts decimal digits and nothing else: a sign, a space, trailing characters, an empty text or
// a value over 64 bits gives nullopt. Leading zeros pass, so "007" reads as 7.
std::optional<std::uint64_t> whole_number(std::string_view text) {
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops without an error at the first character that is not a digit, so "12x" is
    // caught by comparing `end` with the end of the text.
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<unit_kind> unit_named(std::string_view name) {
    const auto* found =
        std::find_if(std::begin(unit_table), std::end(unit_table),
                     [name](const unit_facts& facts) { return facts.name == name; });
    if (found == std::end(unit_table)) return std::nullopt;
    return found->kind;
}

// "a, b, c or d", for the messages that list the choices.
template <class Range, class Text>
std::string choices(const Range& range, Text text) {
    std::string out;
    std::size_t left = std::size(range);
    for (const auto& item : range) {
        out += text(item);
        --left;
        // `left` is what remains after this item. With three items it is 2, 1, 0 in turn, giving
        // "a, ", "b or " and "c".
        out += left > 1 ? ", " : left == 1 ? " or " : "";
    }
    return out;
}

parsed_configuration failure(std::string message) { return {std::nullopt, std::move(message)}; }

}  // namespace

// Expects exactly two slashes. On success the message is empty; on failure the configuration is
// nullopt. Empty parts get past the split and are refused by the lookups, as no name matches them.
parsed_configuration parse_configuration(std::string_view name) {
    const auto first = name.find('/');
    const auto second = first == std::string_view::npos ? first : name.find('/', first + 1);
    if (second == std::string_view::npos || name.find('/', second + 1) != std::string_view::npos) {
        return failure(quoted(name) + " is not ORDER/UNIT/METHOD");
    }
    const std::string_view order_text = name.substr(0, first);
    // For "given/xmm/lanes:4" the slashes are at 5 and 9, so the unit is the 3 characters from 6
    // and the method starts at 10.
    const std::string_view unit_text = name.substr(first + 1, second - first - 1);
    const std::string_view method_text = name.substr(second + 1);

    configuration config;
    if (order_text.starts_with(shuffled_prefix)) {
        // Once the prefix matches, a bad seed fails here with its own message instead of being
        // reported as an unknown order.
        const auto seed = whole_number(order_text.substr(shuffled_prefix.size()));
        if (!seed) return failure("the seed of " + quoted(order_text) + " is not a whole number");
        config.order = order_kind::shuffled;
        config.seed = *seed;
    } else if (const auto order = find(order_names, order_text)) {
        config.order = *order;
    } else {
        // This list is written out by hand, so a new row in order_names has to be added here as
        // well.
        return failure("unknown order " + quoted(order_text) +
                       ": use given, reversed, ascending, descending, abs-ascending, "
                       "abs-descending or shuffled:SEED");
    }

    if (const auto unit = unit_named(unit_text)) {
        config.unit = *unit;
    } else {
        return failure(
            "unknown unit " + quoted(unit_text) + ": use " +
            choices(unit_table, [](const unit_facts& f) { return std::string(f.name); }));
    }

    if (method_text.starts_with(lanes_prefix)) {
        // The count is compared as a 64-bit number and narrowed afterwards, so 2^32 + 4 is refused
        // and not taken for 4.
        const auto lanes = whole_number(method_text.substr(lanes_prefix.size()));
        if (!lanes ||
            std::find(lane_counts.begin(), lane_counts.end(), *lanes) == lane_counts.end()) {
            return failure(quoted(method_text) + " has no " +
                           choices(lane_counts, [](unsigned k) { return std::to_string(k); }) +
                           " lanes");
        }
        config.method = method_kind::lanes;
        config.lanes = static_cast<unsigned>(*lanes);
    } else if (const auto* scheme =
                   std::find_if(std::begin(partition_table), std::end(partition_table),
                                [&](const partition_facts& f) {
                                    // The colon must follow the name directly. A scheme whose name
                                    // begins another's therefore cannot claim the longer name, and
                                    // a scheme without a thread count falls through to the later
                                    // branches.
                                    return method_text.starts_with(f.name) &&
                                           method_text.substr(f.name.size()).starts_with(':');
                                });
               scheme != std::end(partition_table)) {
        const auto threads = whole_number(method_text.substr(scheme->name.size() + 1));
        // Zero is refused here, which keeps the divisions by the thread count in error_bound away
        // from zero. The range is tested before the value is narrowed.
        if (!threads || *threads < 1 || *threads > max_threads) {
            return failure(quoted(method_text) + " names no thread count: use " +
                           std::string(scheme->name) + ":T, T from 1 to " +
                           std::to_string(max_threads));
        }
        config.method = method_kind::partitioned;
        config.partition = scheme->kind;
        config.threads = static_cast<unsigned>(*threads);
    } else if (const auto method = find(method_names, method_text)) {
        config.method = *method;
    } else if (const auto* loop =
                   std::find_if(std::begin(loop_table), std::end(loop_table),
                                [&](const loop_facts& f) { return f.name == method_text; });
               loop != std::end(loop_table)) {
        config.method = method_kind::compiled;
        config.loop = loop->kind;
    } else if (const auto* library =
                   std::find_if(std::begin(library_table), std::end(library_table),
                                [&](const library_facts& f) {
                                    // Compares the text up to the colon, or all of it when there
                                    // is none, so a library name with an unwanted suffix reaches
                                    // the specific message below and not "unknown method".
                                    return method_text.substr(0, method_text.find(':')) == f.name;
                                });
               library != std::end(library_table)) {
        config.method = method_kind::library;
        config.library = library->kind;
        if (const auto colon = method_text.find(':'); colon != std::string_view::npos) {
            // Eigen's first aligned value, below the packet's count of values.
            const std::size_t lanes =
                facts_of(config.unit).sse_lanes() * library->packet_bytes / 16;
            const auto head = whole_number(method_text.substr(colon + 1));
            // Has to come before the range test: without packets `lanes` is 0, so every number
            // would be out of range and `lanes - 1` in that message would wrap round to a huge
            // value.
            if (library->packet_bytes == 0) return failure(quoted(method_text) + " takes no :N");
            // H counts values, not bytes. With 2 values in 16 bytes, a 32-byte packet holds 4, so
            // H may be 0 to 3.
            if (!head || *head >= lanes) {
                return failure(quoted(method_text) + ": the first aligned value of " +
                               std::to_string(lanes) + "-value packets is 0 to " +
                               std::to_string(lanes - 1));
            }
            config.head = static_cast<unsigned>(*head);
        }
    } else {
        // The first five names are typed in, so a method added to method_names must be added here
        // too; the rest follow their tables.
        std::vector<std::string> names = {"recursive", "pairwise", "kahan", "neumaier", "lanes:K"};
        for (const partition_facts& row : partition_table) {
            // cppcheck-suppress useStlAlgorithm
            names.push_back(std::string(row.name) + ":T");
        }
        // cppcheck-suppress useStlAlgorithm
        for (const loop_facts& row : loop_table) names.emplace_back(row.name);
        for (const library_facts& row : library_table) {
            // cppcheck-suppress useStlAlgorithm
            names.push_back(std::string(row.name) + (row.packet_bytes != 0 ? "[:H]" : ""));
        }
        return failure("unknown method " + quoted(method_text) + ": use " +
                       choices(names, [](const std::string& n) { return n; }));
    }

    // The checks from here on need unit and method together, so they wait until both are known.
    if (facts_of(config.unit).is_x87() && config.method != method_kind::recursive) {
        return failure(quoted(name) + ": the x87 units take only the recursive method; " +
                       "the others run on xmm or float");
    }
    // Goes by the unit's kernel and not its name, so any unit that runs the binary64 SSE2 kernel
    // passes. Partition schemes and libraries are also let through on other units when their table
    // row sets binary32; compiled loops are not.
    const bool binary64 = facts_of(config.unit).kernel == kernel_kind::sse2_binary64;
    if (config.method == method_kind::compiled && !binary64) {
        return failure(quoted(name) + ": the compiled loops sum double arrays; use them on xmm, " +
                       "or on xmm-ftz for a program built with -ffast-math");
    }
    if (config.method == method_kind::library && !binary64 && !facts_of(config.library).binary32) {
        return failure(quoted(name) + ": " + std::string(facts_of(config.library).name) +
                       " sums double arrays; use it on xmm or xmm-ftz");
    }
    if (config.method == method_kind::partitioned && !binary64 &&
        !facts_of(config.partition).binary32) {
        return failure(quoted(name) + ": " + std::string(facts_of(config.partition).name) +
                       " sums double arrays; use it on xmm or xmm-ftz");
    }
    return {config, {}};
}

std::vector<std::string> order_name_list() {
    std::vector<std::string> names;
    for (const auto& [kind, name] : order_names) names.emplace_back(name);
    names.push_back(std::string(shuffled_prefix) + "SEED");
    return names;
}

// Compares everything but the unit, so given/xmm/kahan and given/xmm-ftz/kahan have the same
// steps. Fields that the method does not use are compared too, so code that builds rows must leave
// them at equal values, or equivalent rows will look different.
bool same_steps(const configuration& a, const configuration& b) {
    return a.order == b.order && a.seed == b.seed && a.method == b.method && a.lanes == b.lanes &&
           a.loop == b.loop && a.library == b.library && a.head == b.head &&
           a.partition == b.partition && a.threads == b.threads;
}

// The inverse of parse_configuration, in one standard spelling: "shuffled:007" comes back as
// "shuffled:7".
std::string name_of(const configuration& config) {
    std::string name = config.order == order_kind::shuffled
                           ? std::string(shuffled_prefix) + std::to_string(config.seed)
                           : std::string(text_of(order_names, config.order));
    name += '/';
    name += facts_of(config.unit).name;
    name += '/';
    if (config.method == method_kind::lanes) {
        name += lanes_prefix;
        name += std::to_string(config.lanes);
    } else if (config.method == method_kind::compiled) {
        name += facts_of(config.loop).name;
    } else if (config.method == method_kind::library) {
        name += facts_of(config.library).name;
        // A head of 0 is left out, so a name written with ":0" and the same name without it come
        // back alike.
        if (config.head != 0) name += ':' + std::to_string(config.head);
    } else if (config.method == method_kind::partitioned) {
        name += facts_of(config.partition).name;
        name += ':';
        name += std::to_string(config.threads);
    } else {
        name += text_of(method_names, config.method);
    }
    return name;
}

std::vector<configuration> default_configurations() {
    std::vector<configuration> rows;
    // The braces below fill the members by position: order, seed, unit, method, lanes. A change in
    // the order of configuration's members must be carried over to these rows.
    for (const unit_kind unit : {unit_kind::xmm, unit_kind::x87_64, unit_kind::x87_53}) {
        for (const order_kind order : fixed_orders) {
            // cppcheck-suppress useStlAlgorithm
            rows.push_back({order, 0, unit, method_kind::recursive, 0});
        }
    }
    for (const method_kind method :
         {method_kind::pairwise, method_kind::kahan, method_kind::neumaier}) {
        // cppcheck-suppress useStlAlgorithm
        rows.push_back({order_kind::given, 0, unit_kind::xmm, method, 0});
    }
    return rows;
}

// Leaves out shuffled orders, whose seeds are open-ended, and gives libraries with wide packets
// just two heads. The thread counts depend on the machine, so the length of the list can differ
// from one computer to another.
std::vector<configuration> every_fixed_configuration() {
    std::vector<configuration> all;
    for (const order_kind order : fixed_orders) {
        for (const unit_kind unit : every_unit) {
            all.push_back({order, 0, unit, method_kind::recursive, 0});
            // Mirrors the parser's rule that x87 units take the recursive method alone; without it
            // the list would hold rows whose names do not parse.
            if (facts_of(unit).is_x87()) continue;
            for (const method_kind method :
                 {method_kind::pairwise, method_kind::kahan, method_kind::neumaier}) {
                // cppcheck-suppress useStlAlgorithm
                all.push_back({order, 0, unit, method, 0});
            }
            for (const unsigned lanes : lane_counts) {
                // cppcheck-suppress useStlAlgorithm
                all.push_back({order, 0, unit, method_kind::lanes, lanes});
            }
            const bool binary64 = facts_of(unit).kernel == kernel_kind::sse2_binary64;
            for (const partition_facts& scheme : partition_table) {
                // The same condition under which parse_configuration refuses a scheme on this
                // unit; the two must change together.
                if (!binary64 && !scheme.binary32) continue;
                for (const unsigned threads : common_thread_counts(scheme.kind)) {
                    configuration row{order, 0, unit, method_kind::partitioned, 0};
                    row.partition = scheme.kind;
                    row.threads = threads;
                    all.push_back(row);
                }
            }
            for (const library_facts& library : library_table) {
                if (!binary64 && !library.binary32) continue;
                configuration row{order, 0, unit, method_kind::library, 0};
                row.library = library.kind;
                all.push_back(row);
                // A std::vector's data, 16 bytes aligned, starts half way
                // into a 32-byte packet as often as not.
                if (library.packet_bytes <= 16) continue;
                // With 2 values in 16 bytes this is a head of 2 in a packet of 4. The row is
                // reused, so it differs from the one just added in its head alone.
                row.head = static_cast<unsigned>(facts_of(unit).sse_lanes());
                all.push_back(row);
            }
            if (!binary64) continue;
            for (const loop_facts& loop : loop_table) {
                // cppcheck-suppress useStlAlgorithm
                all.push_back({order, 0, unit, method_kind::compiled, 0, loop.kind});
            }
        }
    }
    return all;
}

std::vector<unsigned> common_thread_counts(partition_scheme scheme) {
    // Java's common pool leaves one core to the thread that waits on it.
    const unsigned fewer = scheme == partition_scheme::java_fork_join ? 1 : 0;
    std::vector<unsigned> counts;
    // hardware_concurrency may return 0 when the count is unknown; the test below drops it.
    for (const unsigned cores : {2U, 4U, 8U, std::thread::hardware_concurrency()}) {
        // The first test also guards the unsigned subtraction in the second: for java_fork_join, 0
        // or 1 cores are skipped before `cores - fewer` could wrap or give 0 threads.
        if (cores < 1 + fewer || cores - fewer > max_threads) continue;
        if (std::find(counts.begin(), counts.end(), cores - fewer) == counts.end())
            counts.push_back(cores - fewer);
    }
    // The machine's own count is added last, so 6 cores give 2, 4, 8, 6 before sorting, or 1, 3,
    // 7, 5 for java_fork_join, as far as max_threads allows them.
    std::sort(counts.begin(), counts.end());
    return counts;
}

}  // namespace probe
