// Which configurations give a value, as text and JSON.
#include "output/answers.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>

#include "common/quoted.h"
#include "core/tools.h"
#include "core/ulps.h"
#include "output/answer_parts.h"
#include "output/json.h"
#include "output/text.h"

namespace probe {

using namespace answer_parts;

namespace {

// Sixteen zero-padded digits, so 1.0 gives 0x3ff0000000000000: 18 characters and the terminator,
// within the buffer's 24.
std::string bits_text(double x) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%016llx",
                  static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(x)));
    return text;
}

// A value beyond binary64, which a sum reaches only in a wider register.
std::string beyond_text(const match_result& m) {
    return probe::quoted(*m.beyond) +
           " is beyond the binary64 range.\n"
           "Only a wider register holds it (x87's, before its last rounding).\n";
}

// Whether the NaNs that give a NaN differ in their bits, which then are
// written beside each.
bool nan_bits_differ(const match_result& m) {
    // The bits are compared because a NaN is unequal even to itself under ==. Each is held against
    // the first, which is enough to find a difference, and front() is reached only from inside the
    // predicate, so an empty list gives false.
    return std::any_of(m.nans.begin(), m.nans.end(), [&](double x) {
        return std::bit_cast<std::uint64_t>(x) != std::bit_cast<std::uint64_t>(m.nans.front());
    });
}

// How many lines of configurations an answer shows without --all: with its
// orders and threads, a value's answer stays within a 24-line screen.
constexpr std::size_t screen_lines = 12;

std::string count_text(std::size_t n) {
    return std::to_string(n) + (n == 1 ? " configuration" : " configurations");
}

// "a, b and c"
std::string listed(const std::vector<std::string>& items) {
    std::string text;
    // The separator goes before an item and depends on its place: nothing before the first, " and
    // " before the last, a comma before the others. Two items give "a and b", one gives just
    // itself, and none gives an empty string.
    for (std::size_t i = 0; i < items.size(); ++i)
        text += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    return text;
}

// The "; " between tools is also what lines_text searches for when it shortens a line, so the two
// must change together. A configuration without tools gives an empty string, and its row then has
// no such column.
std::string tools_text(const configuration& config) {
    std::string tools;
    for (const std::string_view tool : tools_of(config))
        tools += (tools.empty() ? "" : "; ") + std::string(tool);
    return tools;
}

// One line of an answer: a configuration, or those that differ only in their
// thread count and say the same (given/xmm/openmp:2,4,8).
struct config_line {
    std::string name;
    // cppcheck-suppress unusedStructMember
    std::string family;  // the name before the thread count, or the whole name
    std::string said;    // the tools, or the result
    std::string nan;     // the NaN's bits where NaNs differ
    // One entry for each configuration merged into the line, so that hidden lines can be counted
    // as configurations.
    std::vector<unit_kind> units;
};

// Appends a configuration, or folds it into the last line when both are partitioned and agree in
// family, result and NaN bits. Only the last line is looked at, so thread counts merge only where
// the caller passes them next to each other. For instance, given/xmm/openmp:2 followed by
// given/xmm/openmp:4 becomes given/xmm/openmp:2,4.
void add_line(std::vector<config_line>& lines, const configuration& config, std::string said,
              std::string nan) {
    const std::string name = name_of(config);
    const bool threaded = config.method == method_kind::partitioned;
    // The family ends before the last colon, where the thread count starts. It is stored apart
    // from the name because the name grows as counts are added to it and would no longer compare
    // equal.
    const std::string family = threaded ? name.substr(0, name.rfind(':')) : name;
    if (threaded && !lines.empty() && lines.back().family == family && lines.back().said == said &&
        lines.back().nan == nan) {
        lines.back().name += "," + std::to_string(config.threads);
        lines.back().units.push_back(config.unit);
        return;
    }
    lines.push_back({name, family, std::move(said), std::move(nan), {config.unit}});
}

// The first screen's lines, each cut to 80 columns, then how many more on
// each unit; every line with --all. `cut` is set where anything is left out.
std::string lines_text(const std::vector<config_line>& lines, bool all, bool& cut) {
    const std::size_t shown = all ? lines.size() : std::min(lines.size(), screen_lines);
    // Only the shown lines set the width, so a long name among the hidden ones takes no room from
    // the tools.
    std::size_t width = 0;
    for (std::size_t i = 0; i < shown; ++i) width = std::max(width, lines[i].name.size());
    std::vector<std::vector<std::string>> rows;
    for (std::size_t i = 0; i < shown; ++i) {
        const config_line& line = lines[i];
        std::vector<std::string> row = {"  " + line.name};
        if (!line.nan.empty()) row.push_back(line.nan);
        std::string said = line.said;
        // The room left beside the names: two columns of indent, the widest name and two more are
        // taken off. With 80 columns and names up to 26 wide, that leaves 80 - 30 = 50. The min
        // keeps at least 20, so very long names can't make the unsigned subtraction wrap, here or
        // in room - 10 below.
        const std::size_t room = text_columns - std::min(text_columns - 20, 4 + width);
        // The last separator that starts no later than ten characters before the end of the room.
        // Those ten hold the note, since "; +12 more" is exactly ten long. Where no separator lies
        // that early, rfind gives npos and the text stays whole.
        const std::size_t end =
            said.size() > room ? said.rfind("; ", room - 10) : std::string::npos;
        // The room makes no allowance for a column of NaN bits, and a line that has one is left
        // uncut.
        if (!all && line.nan.empty() && end != std::string::npos) {
            // Whole tools, then how many more.
            std::size_t more = 1;
            // The count starts at 1 for the tool right after the cut, and each later separator
            // adds another. Cutting "a; b; c; d" after a finds two more separators, so the note
            // says +3 more. This must run before the erase, which removes the text being counted.
            for (std::size_t at = end; (at = said.find("; ", at + 2)) != std::string::npos;) ++more;
            said.erase(end);
            said += "; +" + std::to_string(more) + " more";
            cut = true;
        }
        if (!said.empty()) row.push_back(said);
        rows.push_back(row);
    }
    std::string out = table(rows);
    if (shown == lines.size()) return out;
    cut = true;
    // Counts configurations, not lines: a hidden line merged from threads 2, 4 and 8 adds 3. The
    // totals for the units therefore add up to this number.
    std::size_t hidden = 0;
    std::vector<std::pair<unit_kind, std::size_t>> per_unit;
    for (std::size_t i = shown; i < lines.size(); ++i) {
        for (const unit_kind unit : lines[i].units) {
            ++hidden;
            // A linear search keeps the pairs in a plain vector, in order of first appearance
            // until the sort below.
            auto found = std::find_if(per_unit.begin(), per_unit.end(),
                                      [unit](const auto& p) { return p.first == unit; });
            if (found == per_unit.end()) {
                per_unit.emplace_back(unit, 1);
            } else {
                ++found->second;
            }
        }
    }
    // In the order of the units' table.
    std::sort(per_unit.begin(), per_unit.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> counts;
    counts.reserve(per_unit.size());
    for (const auto& [unit, n] : per_unit)
        counts.push_back(std::to_string(n) + " on " + unit_name(unit));
    return out + wrapped("  and " + std::to_string(hidden) + " more: " + listed(counts), 4);
}

// The units on which some orders give the value: one line each with --all,
// else one line for the units where as many orders give it.
std::string orders_text(const std::vector<unit_match>& units, bool all, std::string_view giving,
                        bool& cut) {
    std::string out;
    // Marks units already named in an earlier unit's line, so that none is reported twice.
    std::vector<bool> done(units.size(), false);
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (done[i]) continue;
        std::vector<std::string> names = {unit_name(units[i].unit)};
        // Under --all the condition fails at once, nothing is grouped, and each unit keeps its own
        // line and example.
        for (std::size_t j = i + 1; j < units.size() && !all; ++j) {
            // Units share a line when their order counts and totals agree. Values are compared
            // only if the line will state one, that is when `giving` isn't empty, because a line
            // can state just one value for all the units it names.
            if (done[j] || units[j].total != units[i].total ||
                units[j].result.orders != units[i].result.orders ||
                (!giving.empty() && units[j].result.value != units[i].result.value))
                continue;
            names.push_back(unit_name(units[j].unit));
            done[j] = true;
            // Grouping drops the later units' own examples, so it counts as leaving something out
            // even though their names are still shown.
            cut = true;
        }
        // The example and the value come from the first unit of the group. Positions shown for it
        // needn't be the ones found for the others.
        const unit_match& u = units[i];
        std::string line = "  " + std::to_string(u.result.orders) + " of the " +
                           std::to_string(u.total) + " orders on " + listed(names) +
                           ", such as positions " + positions_text(u.result.example);
        if (!giving.empty()) line += ", " + std::string(giving) + " " + value_text(u.result.value);
        out += all ? line + "\n" : wrapped(line, 4);
    }
    return out;
}

// The sums split among threads that give the value in some orders of
// arrival: one line each with --all, else one for each thread count.
std::string arrivals_text(const std::vector<arrival_match>& arrivals, bool all, bool& cut) {
    std::string out;
    std::vector<bool> done(arrivals.size(), false);
    for (std::size_t i = 0; i < arrivals.size(); ++i) {
        if (done[i]) continue;
        const arrival_match& a = arrivals[i];
        // Shared by all three forms of the line below, for example " when its threads arrive in 3
        // of their 24 orders".
        const std::string tail = " when its threads arrive in " + std::to_string(a.orders) +
                                 " of their " + std::to_string(a.total) + " orders";
        if (all) {
            out += "  " + name_of(a.config) + tail + "\n";
            continue;
        }
        // The number of sums in this group, counting the first. Grouping asks for the same thread
        // count, the same number of orders giving the value and the same total.
        std::size_t same = 1;
        for (std::size_t j = i + 1; j < arrivals.size(); ++j) {
            if (done[j] || arrivals[j].config.threads != a.config.threads ||
                arrivals[j].orders != a.orders || arrivals[j].total != a.total)
                continue;
            done[j] = true;
            ++same;
            cut = true;
        }
        const std::string name = name_of(a.config);
        std::string line = "  ";
        if (same == 1) {
            line += name;
            line += tail;
        } else {
            // A group is headed by what follows the last slash of its first name, so
            // given/xmm/openmp:4 heads it as openmp:4, and the full name is then given as the
            // example. If a name had no slash, rfind would give npos, and adding 1 wraps to 0,
            // which takes the whole name.
            line += name.substr(name.rfind('/') + 1);
            line += tail;
            line += ": ";
            line += count_text(same);
            line += ", such as ";
            line += name;
        }
        out += wrapped(line, 4);
    }
    return out;
}

}  // namespace

// Writes one block for each value, in one of three forms: beyond binary64 with nothing overflowing
// to it, unmatched with its nearest results, or matched. A matched block lists exact
// configurations, then orders, then arrivals, and last whatever agrees only as printed.
std::string match_text(const std::vector<match_result>& matches, bool all) {
    std::string out;
    // Shared by all the values and passed by reference to each helper, which sets it but doesn't
    // clear it. The hint about --all therefore appears once at the end, however many blocks were
    // shortened.
    bool cut = false;
    for (const match_result& m : matches) {
        if (!out.empty()) out += "\n";
        // This case must be tested before the plain unmatched one, which would otherwise take
        // these values and list nearest results for them.
        if (!m.matched() && m.beyond) {
            out += beyond_text(m) + "No configuration overflowed to " + value_text(m.value) + ".\n";
            continue;
        }
        if (!m.matched()) {
            out += value_text(m.value) + ": no configuration gives it; the nearest:\n";
            std::vector<std::vector<std::string>> rows;
            for (const auto& [config, result] : m.nearest) {
                // The error comes as a number and a power of two, so that it needn't fit in a
                // double. Taking fabs of the number alone drops the sign and leaves the scale as
                // it is.
                const scaled error = error_in_ulps(result, m.value);
                rows.push_back({"  " + name_of(config), shortest_decimal(result),
                                scaled_to_text(std::fabs(error.d), error.scale) + " ulp away"});
            }
            out += table(rows);
            continue;
        }
        if (m.beyond) {
            out += beyond_text(m) + "Overflowed to " + value_text(m.value) + " by";
        } else {
            // A value can count as matched though nothing gives it exactly. The heading then says
            // "given exactly by none", and the sections further down carry the answer.
            out += value_text(m.value) + (m.exactly() ? ": given by" : ": given exactly by none");
        }
        // The count is left out when the list is empty, so the heading ends at "by" or "none" and
        // the lines for orders or arrivals follow it directly.
        if (!m.configs.empty()) {
            out += ' ';
            out += count_text(m.configs.size());
        }
        out += '\n';
        std::vector<config_line> lines;
        const bool nan_bits = nan_bits_differ(m);
        // nans runs parallel to configs: entry k holds the bits that configuration k gave. It is
        // indexed only when the bits differ, which an empty list can't do, so ordinary values need
        // no entries there.
        for (std::size_t k = 0; k < m.configs.size(); ++k) {
            add_line(lines, m.configs[k], tools_text(m.configs[k]),
                     nan_bits ? "a NaN of bits " + bits_text(m.nans[k]) : "");
        }
        out += lines_text(lines, all, cut);
        out += orders_text(m.orders, all, "", cut);
        out += arrivals_text(m.arrivals, all, cut);
        // Past this point m.printed is dereferenced, so it must be set whenever either printed
        // list has entries.
        if (m.printed_configs.empty() && m.printed_orders.empty()) continue;
        out += "printed with " + describe(*m.printed) + " as " + probe::quoted(m.printed->text) +
               ", by";
        if (!m.printed_configs.empty()) {
            out += ' ';
            out += count_text(m.printed_configs.size());
        }
        out += '\n';
        std::vector<config_line> printed;
        // Here the text of a line is the result itself, so thread counts merge only while they
        // give the same value. Results can differ from one another and still print alike.
        for (const auto& [config, result] : m.printed_configs)
            add_line(printed, config, value_text(result), "");
        out += lines_text(printed, all, cut);
        out += orders_text(m.printed_orders, all, "giving", cut);
    }
    if (cut) out += "\n--all lists every configuration, order and tool\n";
    return out;
}

// Every list is written in full whatever the flag says, so nothing is grouped or cut as in
// match_text. An entry has the same keys for each value, empty or null where there is nothing to
// tell, except nan_bits, which appears only for a NaN.
std::string match_json(const std::vector<match_result>& matches, bool /*all*/) {
    json doc = json::array();
    for (const match_result& m : matches) {
        // The json type keeps keys in the order they are added, so the order of the statements
        // below is the order of the output.
        json entry = {{"value", number_json(m.value)}, {"matched", m.matched()}};
        // Starting from json::array() makes an empty list print as [], where a default-constructed
        // json would print null.
        json configs = json::array();
        std::transform(m.configs.begin(), m.configs.end(), std::back_inserter(configs), name_of);
        entry["configurations"] = configs;
        json tools = json::array();
        for (const configuration& config : m.configs) {
            const auto named = tools_of(config);
            // A configuration without tools is left out here but still stands under
            // "configurations", so the two arrays can differ in length and must be joined by name,
            // not by index.
            if (named.empty()) continue;
            json names = json::array();
            // cppcheck-suppress useStlAlgorithm
            for (const std::string_view tool : named) names.push_back(std::string(tool));
            tools.push_back({{"configuration", name_of(config)}, {"tools", names}});
        }
        entry["tools"] = tools;
        json orders = json::array();
        for (const unit_match& u : m.orders) {
            // cppcheck-suppress useStlAlgorithm
            orders.push_back({{"unit", unit_name(u.unit)},
                              {"orders", u.result.orders},
                              {"of", u.total},
                              {"example", u.result.example}});
        }
        entry["orders"] = orders;
        json arrivals = json::array();
        for (const arrival_match& a : m.arrivals) {
            // cppcheck-suppress useStlAlgorithm
            arrivals.push_back(
                {{"configuration", name_of(a.config)}, {"orders", a.orders}, {"of", a.total}});
        }
        entry["arrivals"] = arrivals;
        // The bits follow the order of m.nans and are written even when they all agree, unlike in
        // the text, which shows them only if they differ.
        if (std::isnan(m.value)) {
            json nans = json::array();
            std::transform(m.nans.begin(), m.nans.end(), std::back_inserter(nans), bits_text);
            entry["nan_bits"] = nans;
        }
        entry["beyond"] = m.beyond ? json(*m.beyond) : json(nullptr);
        json nearest = json::array();
        for (const auto& [config, result] : m.nearest) {
            // The same size of error as in the text. measure_json writes it as a number, or as a
            // string such as "inf" once scaling takes it out of range.
            const scaled error = error_in_ulps(result, m.value);
            nearest.push_back({{"configuration", name_of(config)},
                               {"result", number_json(result)},
                               {"ulps", measure_json(std::fabs(error.d), error.scale)}});
        }
        entry["nearest"] = nearest;
        if (m.printed) {
            entry["printed"] = {
                {"style", m.printed->kind == printed_form::style::decimals ? "decimals"
                                                                           : "significant digits"},
                {"digits", m.printed->digits},
                {"text", m.printed->text}};
        } else {
            entry["printed"] = nullptr;
        }
        json printed_configs = json::array();
        for (const auto& [config, result] : m.printed_configs) {
            // cppcheck-suppress useStlAlgorithm
            printed_configs.push_back(
                {{"configuration", name_of(config)}, {"result", number_json(result)}});
        }
        entry["printed_configurations"] = printed_configs;
        // These carry a result of their own, unlike "orders" above, because different values can
        // share one printed form.
        json printed_orders = json::array();
        for (const unit_match& u : m.printed_orders) {
            // cppcheck-suppress useStlAlgorithm
            printed_orders.push_back({{"unit", unit_name(u.unit)},
                                      {"orders", u.result.orders},
                                      {"of", u.total},
                                      {"example", u.result.example},
                                      {"result", number_json(u.result.value)}});
        }
        entry["printed_orders"] = printed_orders;
        doc.push_back(entry);
    }
    return doc.dump(2) + "\n";
}

}  // namespace probe
