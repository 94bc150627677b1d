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
    return std::any_of(m.nans.begin(), m.nans.end(), [&](double x) {
        return std::bit_cast<std::uint64_t>(x) != std::bit_cast<std::uint64_t>(m.nans.front());
    });
}

}  // namespace

std::string match_text(const std::vector<match_result>& matches) {
    std::string out;
    for (const match_result& m : matches) {
        if (!out.empty()) out += "\n";
        if (!m.matched() && m.beyond) {
            out += beyond_text(m) + "No configuration overflowed to " + value_text(m.value) + ".\n";
            continue;
        }
        if (!m.matched()) {
            out += value_text(m.value) + ": no configuration gives it; the nearest:\n";
            std::vector<std::vector<std::string>> rows;
            for (const auto& [config, result] : m.nearest) {
                const scaled error = error_in_ulps(result, m.value);
                rows.push_back({"  " + name_of(config), shortest_decimal(result),
                                scaled_to_text(std::fabs(error.d), error.scale) + " ulp away"});
            }
            out += table(rows);
            continue;
        }
        const auto orders_line = [](const unit_match& u) {
            return "  " + std::to_string(u.result.orders) + " of the " + std::to_string(u.total) +
                   " orders on " + unit_name(u.unit) + ", such as positions " +
                   positions_text(u.result.example);
        };
        if (m.beyond) {
            out += beyond_text(m) + "Overflowed to " + value_text(m.value) + " by\n";
        } else {
            out +=
                value_text(m.value) + (m.exactly() ? ": given by\n" : ": given exactly by none\n");
        }
        // Each configuration, the tools whose sum it is, and where NaNs differ, its NaN.
        std::vector<std::vector<std::string>> rows;
        const bool nan_bits = nan_bits_differ(m);
        for (std::size_t k = 0; k < m.configs.size(); ++k) {
            std::vector<std::string> row = {"  " + name_of(m.configs[k])};
            std::string tools;
            for (const std::string_view tool : tools_of(m.configs[k]))
                tools += (tools.empty() ? "" : "; ") + std::string(tool);
            if (nan_bits) row.push_back("a NaN of bits " + bits_text(m.nans[k]));
            if (!tools.empty()) row.push_back(tools);
            rows.push_back(row);
        }
        out += table(rows);
        for (const unit_match& u : m.orders) out += orders_line(u) + "\n";
        for (const arrival_match& a : m.arrivals) {
            out += "  " + name_of(a.config) + " when its threads arrive in " +
                   std::to_string(a.orders) + " of their " + std::to_string(a.total) + " orders\n";
        }
        if (m.printed_configs.empty() && m.printed_orders.empty()) continue;
        out += "printed with " + describe(*m.printed) + " as " + probe::quoted(m.printed->text) +
               ", by\n";
        std::vector<std::vector<std::string>> printed;
        for (const auto& [config, result] : m.printed_configs)
            printed.push_back({"  " + name_of(config), value_text(result)});
        out += table(printed);
        for (const unit_match& u : m.printed_orders)
            out += orders_line(u) + ", giving " + value_text(u.result.value) + "\n";
    }
    return out;
}

std::string match_json(const std::vector<match_result>& matches) {
    json doc = json::array();
    for (const match_result& m : matches) {
        json entry = {{"value", number_json(m.value)}, {"matched", m.matched()}};
        json configs = json::array();
        std::transform(m.configs.begin(), m.configs.end(), std::back_inserter(configs), name_of);
        entry["configurations"] = configs;
        json tools = json::array();
        for (const configuration& config : m.configs) {
            const auto named = tools_of(config);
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
        if (std::isnan(m.value)) {
            json nans = json::array();
            std::transform(m.nans.begin(), m.nans.end(), std::back_inserter(nans), bits_text);
            entry["nan_bits"] = nans;
        }
        entry["beyond"] = m.beyond ? json(*m.beyond) : json(nullptr);
        json nearest = json::array();
        for (const auto& [config, result] : m.nearest) {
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
