// Configurations by their names, for tests that list them as a person would.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "core/configuration.h"

namespace probe::test_values {

inline std::vector<configuration> named(std::initializer_list<std::string_view> names) {
    std::vector<configuration> configs(names.size());
    std::transform(names.begin(), names.end(), configs.begin(),
                   [](std::string_view name) { return *parse_configuration(name).config; });
    return configs;
}

}  // namespace probe::test_values
