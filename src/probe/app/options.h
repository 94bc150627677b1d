// The command line of sumprobe: one table of its options, which drives
// parsing and --help.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api/sumprobe.h"

namespace probe {

enum class output_format { text, json, csv };

// --color[=WHEN]: colour on a terminal only, always, or never.
enum class colour_choice { automatic, always, never };

// What the command line asks: the report, or one of the other answers.
enum class question { report, match, every_order, arrivals, trace, diff };

struct options {
    bool help = false;
    bool short_help = false;  // -h
    bool version = false;
    std::string completion;  // --completion SHELL: "bash", "zsh" or "fish"
    output_format format = output_format::text;
    colour_choice colour = colour_choice::automatic;
    input_request input;              // --binary[=TYPE], and how text is split
    std::optional<std::string> file;  // "-" is standard input
    // The file was the one argument, not -f: where no such file is, the
    // argument is read as values and refused as they are.
    bool file_operand = false;
    std::vector<configuration> configs;  // empty: the default rows
    question asked = question::report;
    std::vector<match_target> matches;      // --match
    bool all = false;                       // --all: every line of a --match answer
    std::optional<configuration> arrivals;  // --arrivals
    std::optional<configuration> trace;     // --trace
    std::size_t worst = 0;  // --worst K with --trace: the K steps with the largest errors
    std::optional<std::pair<configuration, configuration>> diff;  // --diff
    std::optional<std::string> plot;       // --plot FILE: the report's traced rows drawn, as SVG
    unsigned threads = 0;                  // --threads N; 0, the cores
    std::vector<std::string_view> values;  // value arguments, as text
};

struct parsed_options {
    std::optional<options> opts;
    std::string error;
    bool usage = true;  // the error is in how the command line is written
};

// `args` without the program name. An argument that starts with '-' is a
// value, not an option, when a number follows the sign: -10, -.5, -inf.
parsed_options parse_options(std::span<const std::string_view> args);

// What an option takes after its name.
enum class takes {
    nothing,
    value,     // --name VALUE or --name=VALUE
    attached,  // --name or --name=VALUE only
    two,       // --name A B
};

struct parse_state;

// One option: its names, what it takes, its help, and what it does.
struct option_entry {
    std::string_view name;        // "--file"
    std::string_view short_name;  // "-f", or empty
    takes arity;
    std::string_view shown;  // what --help shows after the name: "FILE", "[=TYPE]"
    std::string_view help;   // lines, as --help shows them from column 22
    // `given` holds what the option took: empty where it is missing.
    std::optional<std::string> (*apply)(parse_state& state, std::string_view typed,
                                        std::span<const std::string_view> given);
};

std::span<const option_entry> option_table();

// The help, with the options from the table and the orders, units and
// methods from their own tables (help.cpp).
std::string help_text();

// A screen of it: the usage, examples, the options most used (help.cpp).
std::string short_help_text();

// A script for `shell` (bash, zsh or fish) that completes the options,
// the configurations' names and the binary types, from their tables
// (completion.cpp); empty for another shell.
std::string completion_script(std::string_view shell);

// The shells completion_script writes for.
inline constexpr std::string_view completion_shells[] = {"bash", "zsh", "fish"};

}  // namespace probe
