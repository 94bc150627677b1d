/*
 * Turns the text ORDER/UNIT/METHOD into a configuration and a configuration back into that text,
 * and lists the rows asked for by default. Parsing splits the text at its two slashes and looks
 * each part up in a table of names; writing reads the same tables from kind to name. The shuffled
 * order and the lanes method carry a number, so they are kept out of the tables and recognised by
 * prefix in both directions. A failed parse returns a message instead of a configuration.
 */
#include "configuration.h"

#include <charconv>
#include <utility>

#include "format.h"

namespace probe {
namespace {

// The default rows walk this table too, so a new entry also adds a default row for each unit
// listed there. The error message for an unknown order spells the names out by hand and has to be
// kept in step.
constexpr std::pair<order_kind, std::string_view> order_names[] = {
    {order_kind::given, "given"},
    {order_kind::reversed, "reversed"},
    {order_kind::ascending, "ascending"},
    {order_kind::descending, "descending"},
    {order_kind::abs_ascending, "abs-ascending"},
    {order_kind::abs_descending, "abs-descending"},
};

constexpr std::pair<unit_kind, std::string_view> unit_names[] = {
    {unit_kind::xmm, "xmm"},
    {unit_kind::x87_64, "x87-64"},
    {unit_kind::x87_53, "x87-53"},
    {unit_kind::x87_24, "x87-24"},
    {unit_kind::x87_64_spill, "x87-64-spill"},
    {unit_kind::binary32, "float"},
};

constexpr std::pair<method_kind, std::string_view> method_names[] = {
    {method_kind::recursive, "recursive"},
    {method_kind::pairwise, "pairwise"},
    {method_kind::kahan, "kahan"},
    {method_kind::neumaier, "neumaier"},
};

constexpr std::string_view shuffled_prefix = "shuffled:";
constexpr std::string_view lanes_prefix = "lanes:";

// Matches whole names only, case included; N is deduced from the array, so a table can grow
// without a count to update.
template <class Kind, std::size_t N>
std::optional<Kind> find(const std::pair<Kind, std::string_view> (&table)[N],
                         std::string_view name) {
    for (const auto& [kind, text] : table) {
        if (text == name) return kind;
    }
    return std::nullopt;
}

// A kind that its table leaves out, shuffled or lanes, gives an empty text, which is why name_of
// tests for those two first.
template <class Kind, std::size_t N>
std::string_view text_of(const std::pair<Kind, std::string_view> (&table)[N], Kind kind) {
    for (const auto& [k, text] : table) {
        if (k == kind) return text;
    }
    return {};
}

std::optional<std::uint64_t> whole_number(std::string_view text) {
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that is no digit, so "12a" reads 12 without an error
    // and only the end pointer shows the rest. A sign or a blank in front is refused, and so is a
    // number past 64 bits.
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

bool is_x87(unit_kind unit) {
    return unit == unit_kind::x87_64 || unit == unit_kind::x87_53 || unit == unit_kind::x87_24 ||
           unit == unit_kind::x87_64_spill;
}

parsed_configuration failure(std::string message) { return {std::nullopt, std::move(message)}; }

}  // namespace

parsed_configuration parse_configuration(std::string_view name) {
    const auto first = name.find('/');
    // Without a first slash the second search is skipped, since npos + 1 would wrap to 0 and
    // search from the start again.
    const auto second = first == std::string_view::npos ? first : name.find('/', first + 1);
    if (second == std::string_view::npos || name.find('/', second + 1) != std::string_view::npos) {
        return failure(quoted(name) + " is not ORDER/UNIT/METHOD");
    }
    const std::string_view order_text = name.substr(0, first);
    // In "given/x87-64/recursive" the slashes are at 5 and 12, so the unit starts at 6 and is 12 -
    // 5 - 1 = 6 characters long.
    const std::string_view unit_text = name.substr(first + 1, second - first - 1);
    const std::string_view method_text = name.substr(second + 1);

    configuration config;
    // The prefix includes the colon: a bare "shuffled" falls through to the unknown order message,
    // while "shuffled:" fails for its empty seed.
    if (order_text.starts_with(shuffled_prefix)) {
        const auto seed = whole_number(order_text.substr(shuffled_prefix.size()));
        if (!seed) return failure("the seed of " + quoted(order_text) + " is not a whole number");
        config.order = order_kind::shuffled;
        config.seed = *seed;
    } else if (const auto order = find(order_names, order_text)) {
        config.order = *order;
    } else {
        return failure("unknown order " + quoted(order_text) +
                       ": use given, reversed, ascending, descending, abs-ascending, "
                       "abs-descending or shuffled:SEED");
    }

    if (const auto unit = find(unit_names, unit_text)) {
        config.unit = *unit;
    } else {
        return failure("unknown unit " + quoted(unit_text) +
                       ": use xmm, x87-64, x87-53, x87-24, x87-64-spill or float");
    }

    if (method_text.starts_with(lanes_prefix)) {
        const auto lanes = whole_number(method_text.substr(lanes_prefix.size()));
        // Checked at 64 bits, before the cast to unsigned, so a huge count cannot wrap round to an
        // accepted one.
        if (!lanes || (*lanes != 2 && *lanes != 4 && *lanes != 8 && *lanes != 16)) {
            return failure(quoted(method_text) + " has no 2, 4, 8 or 16 lanes");
        }
        config.method = method_kind::lanes;
        config.lanes = static_cast<unsigned>(*lanes);
    } else if (const auto method = find(method_names, method_text)) {
        config.method = *method;
    } else {
        return failure("unknown method " + quoted(method_text) +
                       ": use recursive, pairwise, kahan, neumaier or lanes:K");
    }

    // Tested once each part is known to be valid, so this message is only about the combination.
    if (is_x87(config.unit) && config.method != method_kind::recursive) {
        return failure(quoted(name) + ": the x87 units take only the recursive method; " +
                       "pairwise, kahan, neumaier and lanes:K run on xmm or float");
    }
    return {config, {}};
}

std::string name_of(const configuration& config) {
    std::string name = config.order == order_kind::shuffled
                           ? std::string(shuffled_prefix) + std::to_string(config.seed)
                           : std::string(text_of(order_names, config.order));
    name += '/';
    name += text_of(unit_names, config.unit);
    name += '/';
    name += config.method == method_kind::lanes
                ? std::string(lanes_prefix) + std::to_string(config.lanes)
                : std::string(text_of(method_names, config.method));
    return name;
}

// Three units in six orders give 18 recursive rows, and three more methods on xmm in the given
// order make 21.
std::vector<configuration> default_configurations() {
    std::vector<configuration> rows;
    for (const unit_kind unit : {unit_kind::xmm, unit_kind::x87_64, unit_kind::x87_53}) {
        for (const auto& [order, text] : order_names) {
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

}  // namespace probe
