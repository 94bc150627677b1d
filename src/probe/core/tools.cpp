#include "core/tools.h"

#include <algorithm>
#include <iterator>

namespace probe {
namespace {

// Whether a configuration's name is the row's, or for a row that ends in
// ":T" or ":H", the row's with a number there.
bool is_row(std::string_view name, std::string_view row) {
    if (name == row) return true;
    if (!row.ends_with(":T") && !row.ends_with(":H")) return false;
    const std::string_view stem = row.substr(0, row.size() - 1);
    if (!name.starts_with(stem) || name.size() == stem.size()) return false;
    const std::string_view number = name.substr(stem.size());
    return number.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

std::vector<std::string_view> tools_of(const configuration& config) {
    const std::string name = name_of(config);
    std::vector<std::string_view> tools;
    for (const tool_facts& row : tool_table) {
        // cppcheck-suppress useStlAlgorithm
        if (is_row(name, row.row)) tools.push_back(row.tool);
    }
    return tools;
}

std::size_t tool_rank(const configuration& config) {
    const std::string name = name_of(config);
    const auto* found = std::find_if(std::begin(tool_table), std::end(tool_table),
                                     [&](const tool_facts& row) { return is_row(name, row.row); });
    return static_cast<std::size_t>(found - std::begin(tool_table));
}

}  // namespace probe
