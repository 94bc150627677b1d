// The command line of sumprobe.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/configuration.h"
#include "core/match.h"
#include "input/source.h"

namespace probe {

struct options {
    bool help = false;
    bool version = false;
    bool json = false;
    bool csv = false;                    // the report or a trace as CSV
    input_request input;                 // --binary[=TYPE], and how text is split
    std::optional<std::string> file;     // "-" is standard input
    std::vector<configuration> configs;  // empty: the default rows
    // The questions asked instead of the report; at most one kind.
    std::vector<match_target> matches;   // --match
    bool every_order = false;            // --order all
    std::optional<configuration> trace;  // --trace
    std::size_t worst = 0;  // --worst K with --trace: the K steps with the largest errors
    std::optional<std::pair<configuration, configuration>> diff;  // --diff
    std::vector<std::string_view> values;                         // value arguments, as text
};

struct parsed_options {
    std::optional<options> opts;
    std::string error;
};

// `args` without the program name. An argument that starts with '-' is a
// value, not an option, when a number follows the sign: -10, -.5, -inf.
parsed_options parse_options(std::span<const std::string_view> args);

}  // namespace probe
