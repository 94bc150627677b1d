#include "app/options.h"

#include <cctype>

#include "common/quoted.h"
#include "input/binary_type.h"
#include "input/number.h"

namespace probe {
namespace {

bool looks_like_number(std::string_view arg) {
    if (arg.size() < 2 || arg[0] != '-') return false;
    const char c = arg[1];
    if (std::isdigit(static_cast<unsigned char>(c)) != 0 || c == '.') return true;
    std::string lower;
    for (const char ch : arg.substr(1))
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return lower == "inf" || lower == "infinity" || lower == "nan";
}

// Why a character cannot separate the fields of a table of numbers.
std::optional<std::string> unusable_delimiter(char c) {
    if (c == '\n' || c == '\r') return "is a line end, which ends records";
    if (c == '"') return "is the quote, which encloses fields";
    if (std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '-' || c == '.')
        return "is part of numbers (digits, letters, + - .); pass the character between fields";
    return std::nullopt;
}

parsed_options failure(std::string message) { return {std::nullopt, std::move(message)}; }

// Adds each name of a comma-separated list, a space allowed after each
// comma; false with `error` set, also for a list that names nothing.
bool add_configurations(std::string_view list, std::vector<configuration>& configs,
                        std::string& error) {
    if (list.find_first_not_of(", ") == std::string_view::npos) {
        error = "'--config' names no configuration";
        return false;
    }
    while (true) {
        const auto comma = list.find(',');
        std::string_view name = list.substr(0, comma);
        while (name.starts_with(' ')) name.remove_prefix(1);
        if (name.empty()) {
            error = "'--config' has an empty name between two commas";
            return false;
        }
        const parsed_configuration parsed = parse_configuration(name);
        if (!parsed.config) {
            error = parsed.error;
            return false;
        }
        configs.push_back(*parsed.config);
        if (comma == std::string_view::npos) return true;
        list.remove_prefix(comma + 1);
    }
}

}  // namespace

parsed_options parse_options(std::span<const std::string_view> args) {
    options opts;
    bool only_values = false;
    bool header = false;
    std::optional<char> delimiter;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (only_values || !arg.starts_with('-') || arg == "-" || looks_like_number(arg)) {
            opts.values.push_back(arg);
            continue;
        }
        // --name=value or --name value, for the options that take a value.
        std::string_view name = arg;
        std::optional<std::string_view> attached;
        if (arg.starts_with("--")) {
            if (const auto equals = arg.find('='); equals != std::string_view::npos) {
                name = arg.substr(0, equals);
                attached = arg.substr(equals + 1);
            }
        }
        const auto value = [&]() -> std::optional<std::string_view> {
            if (attached) return attached;
            if (i + 1 < args.size()) return args[++i];
            return std::nullopt;
        };
        if (name == "--") {
            only_values = true;
        } else if (name == "-h" || name == "--help") {
            opts.help = true;
        } else if (name == "--version") {
            opts.version = true;
        } else if (name == "--json") {
            opts.json = true;
        } else if (name == "--csv") {
            opts.csv = true;
        } else if (name == "--worst") {
            const auto text = value();
            const bool count = text && !text->empty() && text->size() <= 9 &&
                               text->find_first_not_of("0123456789") == std::string_view::npos;
            if (!count || std::stoull(std::string(*text)) == 0)
                return failure("option '--worst' needs a count of steps, from 1");
            opts.worst = static_cast<std::size_t>(std::stoull(std::string(*text)));
        } else if (name == "--binary") {
            const auto type = binary_type_named(attached.value_or("f64"));
            if (!type) {
                return failure("--binary: " + quoted(*attached) +
                               " is not a type: f64, f32, f64be or f32be");
            }
            opts.input.binary = type;
        } else if (name == "--column") {
            const auto text = value();
            if (!text || text->empty())
                return failure("option '--column' needs a number or a name");
            if (opts.input.column)
                return failure("'--column' given twice: one column is summed at a time");
            opts.input.column.emplace();
            const bool number = text->find_first_not_of("0123456789") == std::string_view::npos;
            if (number) {
                const auto index = std::stoull(std::string(text->substr(0, 9)));
                if (index == 0 || text->size() > 9)
                    return failure("--column counts from 1, as cut -f does");
                opts.input.column->index = static_cast<std::size_t>(index);
            } else {
                opts.input.column->name = std::string(*text);
            }
        } else if (name == "--header") {
            header = true;
        } else if (name == "--delimiter") {
            const auto text = value();
            if (!text || (text->size() != 1 && *text != "\\t" && *text != "tab"))
                return failure("option '--delimiter' takes one character, or tab");
            delimiter = text->size() == 1 ? (*text)[0] : '\t';
            if (const auto why = unusable_delimiter(*delimiter))
                return failure("--delimiter " + quoted(*text) + " " + *why);
        } else if (name == "--all-fields") {
            opts.input.format.all_fields = true;
        } else if (name == "--decimal-comma") {
            opts.input.format.decimal_comma = true;
        } else if (name == "--skip-empty") {
            opts.input.format.skip_empty = true;
        } else if (name == "-f" || name == "--file") {
            const auto file = value();
            if (!file) return failure("option '" + std::string(name) + "' needs a file name");
            if (opts.file) return failure("'--file' given twice: values come from one file");
            opts.file = std::string(*file);
        } else if (name == "--config") {
            const auto list = value();
            if (!list) return failure("option '--config' needs a list of configurations");
            std::string error;
            if (!add_configurations(*list, opts.configs, error)) return failure(error);
        } else if (name == "--match") {
            const auto text = value();
            if (!text) return failure("option '--match' needs a value");
            const number n = parse_number(*text);
            if (n.status == number_status::too_large)
                return failure("--match: " + quoted(*text) + " is beyond the binary64 range");
            if (n.status != number_status::ok)
                return failure("--match: " + quoted(*text) + " is not a number");
            opts.matches.push_back({n.value, printed_form_of(*text)});
        } else if (name == "--order") {
            const auto text = value();
            if (!text || *text != "all") return failure("option '--order' takes 'all'");
            opts.every_order = true;
        } else if (name == "--trace") {
            const auto text = value();
            if (!text) return failure("option '--trace' needs a configuration");
            const parsed_configuration parsed = parse_configuration(*text);
            if (!parsed.config) return failure(parsed.error);
            opts.trace = parsed.config;
        } else if (name == "--diff") {
            if (attached || i + 2 >= args.size())
                return failure("option '--diff' needs two configurations");
            const parsed_configuration a = parse_configuration(args[i + 1]);
            if (!a.config) return failure(a.error);
            const parsed_configuration b = parse_configuration(args[i + 2]);
            if (!b.config) return failure(b.error);
            opts.diff = std::pair{*a.config, *b.config};
            i += 2;
        } else {
            return failure("unknown option " + quoted(arg));
        }
        if (attached && name != "--file" && name != "--config" && name != "--match" &&
            name != "--order" && name != "--trace" && name != "--binary" && name != "--column" &&
            name != "--delimiter" && name != "--worst") {
            return failure("option '" + std::string(name) + "' takes no value");
        }
    }
    if (opts.help || opts.version) return {opts, {}};
    if ((header || delimiter) && !opts.input.column)
        return failure("--header and --delimiter describe the table that --column reads from");
    if (opts.input.column) {
        opts.input.column->header = header || !opts.input.column->name.empty();
        opts.input.column->delimiter = delimiter;
        if (!opts.values.empty())
            return failure("--column reads a file or standard input, not arguments");
        if (opts.input.binary) return failure("--column reads text, not --binary");
        if (opts.input.format.all_fields)
            return failure("--column reads one column; --all-fields every field");
        if (delimiter && opts.input.format.decimal_comma && *delimiter == ',')
            return failure(
                "--decimal-comma reads commas inside numbers; they cannot also separate fields");
    }
    const int questions = (opts.matches.empty() ? 0 : 1) + (opts.every_order ? 1 : 0) +
                          (opts.trace ? 1 : 0) + (opts.diff ? 1 : 0);
    if (questions > 1)
        return failure("ask one of --match, --order all, --trace and --diff at a time");
    if (questions == 1 && !opts.configs.empty())
        return failure("--config chooses the report's rows; it goes alone");
    if (opts.worst != 0 && !opts.trace) return failure("--worst chooses the steps of a --trace");
    if (opts.csv && opts.json) return failure("--csv and --json: one format at a time");
    if (opts.csv && questions == 1 && !opts.trace)
        return failure("--csv writes the report or a --trace");
    if (opts.file && !opts.values.empty()) {
        return failure("values come from the arguments or from -f FILE, not both");
    }
    if (opts.input.binary && !opts.values.empty()) {
        return failure("--binary reads a file or standard input, not arguments");
    }
    if (opts.input.binary && (opts.input.format.all_fields || opts.input.format.decimal_comma ||
                              opts.input.format.skip_empty))
        return failure("--all-fields, --decimal-comma and --skip-empty read text, not --binary");
    if (opts.input.format.all_fields && opts.input.format.decimal_comma)
        return failure("--decimal-comma reads commas inside numbers; --all-fields splits at them");
    return {opts, {}};
}

}  // namespace probe
