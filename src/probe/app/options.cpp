/*
 * Turns the command line into one checked options value, or into an error message. parse_options
 * walks the arguments once, looks each name up in options_table, gathers its value as the entry's
 * arity says and calls the entry's handler, which writes into the shared parse_state. Handlers
 * judge only their own value, because a later argument may still change the rest. When all are
 * read, cross_checks refuses combinations that contradict each other and settles the output
 * format, the question asked is chosen, and traced_checks refuses configurations whose steps
 * cannot be followed.
 */
#include "app/options.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "common/quoted.h"

namespace probe {

// What parsing holds beside the options until every option is read.
struct parse_state {
    // Handlers fill this in place, and parse_options returns it.
    options opts;
    // Set by a bare "--": each argument after it is a value, even one that is spelled like an
    // option.
    bool only_values = false;
    // Held here because --header may come before --column, when there is no column record to write
    // it to; cross_checks moves it there. The same holds for the delimiter.
    bool header = false;
    std::optional<char> delimiter;
    // Has no field of its own in the options: it counts as one question in cross_checks and then
    // becomes opts.asked.
    bool every_order = false;
    // Kept apart from csv, rather than setting opts.format at once, so that giving both can be
    // refused instead of the later one winning.
    bool json = false;
    bool csv = false;
};

namespace {

using result = std::optional<std::string>;
using given_values = std::span<const std::string_view>;

// Tells a negative number from an option. A digit or a point after the minus is enough, so -5 and
// -.5 are values while -f is not; whether the rest is well formed is not judged here. A lone "-"
// is too short and gives false.
bool looks_like_number(std::string_view arg) {
    if (arg.size() < 2 || arg[0] != '-') return false;
    const char c = arg[1];
    if (std::isdigit(static_cast<unsigned char>(c)) != 0 || c == '.') return true;
    // The words are compared whole and without regard to case: -INF and -NaN are values, but -info
    // is still looked up as an option.
    std::string lower;
    for (const char ch : arg.substr(1))
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return lower == "inf" || lower == "infinity" || lower == "nan";
}

// Why a character cannot separate the fields of a table of numbers.
result unusable_delimiter(char c) {
    // Each text is the end of a sentence that the caller begins with "--delimiter" and the quoted
    // character, so it has to start with a verb.
    if (c == '\n' || c == '\r') return "is a line end, which ends records";
    if (c == '"') return "is the quote, which encloses fields";
    // Letters are refused along with digits because numbers can hold them, as 1e5 and inf do. The
    // cast keeps isalnum defined for bytes above 127 where char is signed.
    if (std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '-' || c == '.')
        return "is part of numbers (digits, letters, + - .); pass the character between fields";
    return std::nullopt;
}

// Adds each name of a comma-separated list, a space allowed after each
// comma; the error, also for a list that names nothing.
result add_configurations(std::string_view list, std::vector<configuration>& configs) {
    // Catches an empty list and one of only commas and spaces before the loop, which would
    // otherwise report an empty name between commas.
    if (list.find_first_not_of(", ") == std::string_view::npos)
        return "'--config' names no configuration";
    // Takes one name a turn. For "a, b" the first turn adds a and leaves " b"; the second drops
    // the space, adds b and finds no comma, which ends the loop. Names read before an error stay
    // in configs, but the error ends the whole parse.
    while (true) {
        const auto comma = list.find(',');
        // With no comma left, comma is npos and substr takes the rest of the list.
        std::string_view name = list.substr(0, comma);
        while (name.starts_with(' ')) name.remove_prefix(1);
        // A trailing comma ends here too: after "a," the remaining list is empty, so the next name
        // is empty.
        if (name.empty()) return "'--config' has an empty name between two commas";
        const parsed_configuration parsed = sumprobe::parse_configuration(name);
        if (!parsed.config) return parsed.error;
        // Appends, so a second --config adds rows after those of the first.
        configs.push_back(*parsed.config);
        if (comma == std::string_view::npos) return std::nullopt;
        list.remove_prefix(comma + 1);
    }
}

// Reads a single name for --arrivals, --trace and --diff. config is written only on success, so a
// refused name leaves it as it was.
result configuration_of(std::string_view text, std::optional<configuration>& config) {
    const parsed_configuration parsed = sumprobe::parse_configuration(text);
    if (!parsed.config) return parsed.error;
    config = parsed.config;
    return std::nullopt;
}

// Like each handler, returns nothing on success and the message on failure. An empty given means
// that no value was there to take, and the handler words that error since it knows what was
// wanted. typed is the name as entered, so the message says -f or --file to match.
result file(parse_state& s, std::string_view typed, given_values given) {
    if (given.empty()) return "option '" + std::string(typed) + "' needs a file name";
    if (s.opts.file) return "'--file' given twice: values come from one file";
    s.opts.file = std::string(given[0]);
    return std::nullopt;
}

result binary(parse_state& s, std::string_view, given_values given) {
    // Bare --binary means f64. The error below reads given[0], which relies on f64 being a name
    // that binary_type_named knows: only a typed name can then be refused. As the type must be
    // attached with '=', the word after a bare --binary stays an argument of its own.
    const auto type = sumprobe::binary_type_named(given.empty() ? "f64" : given[0]);
    if (!type) return "--binary: " + quoted(given[0]) + " is not a type: f64, f32, f64be or f32be";
    s.opts.input.binary = type;
    return std::nullopt;
}

// Text of digits alone is a position and anything else is a name, so a column whose header is
// "2024" cannot be chosen by that name.
result column(parse_state& s, std::string_view, given_values given) {
    if (given.empty() || given[0].empty()) return "option '--column' needs a number or a name";
    if (s.opts.input.column) return "'--column' given twice: one column is summed at a time";
    const std::string_view text = given[0];
    s.opts.input.column.emplace();
    if (text.find_first_not_of("0123456789") == std::string_view::npos) {
        // Cutting to nine digits keeps stoull within its range however long the text is. A longer
        // text is then refused by its size, so 1234567890 is an error and not column 123456789.
        // Leading zeros count towards the nine.
        const auto index = std::stoull(std::string(text.substr(0, 9)));
        if (index == 0 || text.size() > 9) return "--column counts from 1, as cut -f does";
        s.opts.input.column->index = static_cast<std::size_t>(index);
    } else {
        s.opts.input.column->name = std::string(text);
    }
    return std::nullopt;
}

result slice(parse_state& s, std::string_view, given_values given) {
    if (s.opts.input.slice) return "'--slice' given twice: one view is summed at a time";
    // The parser gives back either an index or a message. get_if is non-null when it is the
    // message, which is moved out as this handler's error.
    auto index = sumprobe::parse_npy_index(given.empty() ? "" : given[0]);
    if (auto* error = std::get_if<std::string>(&index)) return std::move(*error);
    s.opts.input.slice = std::move(std::get<sumprobe::npy_index>(index));
    return std::nullopt;
}

result header(parse_state& s, std::string_view, given_values) {
    s.header = true;
    return std::nullopt;
}

result delimiter(parse_state& s, std::string_view, given_values given) {
    if (given.empty() || (given[0].size() != 1 && given[0] != "\\t" && given[0] != "tab"))
        return "option '--delimiter' takes one character, or tab";
    // A typed backslash and t, the word tab and a real tab character all end up as '\t'; any other
    // single character stands for itself.
    s.delimiter = given[0].size() == 1 ? given[0][0] : '\t';
    if (const auto why = unusable_delimiter(*s.delimiter))
        return "--delimiter " + quoted(given[0]) + " " + *why;
    return std::nullopt;
}

result decimal_comma(parse_state& s, std::string_view, given_values) {
    s.opts.input.format.decimal_comma = true;
    return std::nullopt;
}

// Named, never guessed: 1,234 is refused until the person says ',' groups.
result thousands(parse_state& s, std::string_view, given_values given) {
    // The length is tested first because the search looks at one character only. A nonzero
    // thousands is what cross_checks later takes as "grouping was asked for".
    if (given.empty() || given[0].size() != 1 ||
        sumprobe::thousands_separators.find(given[0][0]) == std::string_view::npos)
        return "option '--thousands' takes one of , . ' _";
    s.opts.input.format.thousands = given[0][0];
    return std::nullopt;
}

result all_fields(parse_state& s, std::string_view, given_values) {
    s.opts.input.format.all_fields = true;
    return std::nullopt;
}

result skip_empty(parse_state& s, std::string_view, given_values) {
    s.opts.input.format.skip_empty = true;
    return std::nullopt;
}

result nan_as_zero(parse_state& s, std::string_view, given_values) {
    s.opts.input.nan_as_zero = true;
    return std::nullopt;
}

result config(parse_state& s, std::string_view, given_values given) {
    if (given.empty()) return "option '--config' needs a list of configurations";
    // Only the names are checked here. Whether --config may stand beside the other options waits
    // for cross_checks.
    return add_configurations(given[0], s.opts.configs);
}

result json(parse_state& s, std::string_view, given_values) {
    s.json = true;
    return std::nullopt;
}

result csv(parse_state& s, std::string_view, given_values) {
    s.csv = true;
    return std::nullopt;
}

result match(parse_state& s, std::string_view, given_values given) {
    if (given.empty()) return "option '--match' needs a value";
    std::string why;
    // match_target_of gives the reason for a refusal through why, which completes the message
    // begun with the quoted value.
    const auto target = sumprobe::match_target_of(given[0], why);
    if (!target) return "--match: " + quoted(given[0]) + " " + why;
    // Collected rather than replaced, so --match can be repeated; however many there are, they
    // count as one question.
    s.opts.matches.push_back(*target);
    return std::nullopt;
}

result all(parse_state& s, std::string_view, given_values) {
    s.opts.all = true;
    return std::nullopt;
}

result order(parse_state& s, std::string_view, given_values given) {
    if (given.empty() || given[0] != "all") return "option '--order' takes 'all'";
    s.every_order = true;
    return std::nullopt;
}

// Refuses here, and not after parsing, because each test needs nothing but the configuration
// itself. The method is tested first: the partition and thread count matter only for a sum that is
// split among threads.
result arrivals(parse_state& s, std::string_view, given_values given) {
    if (given.empty()) return "option '--arrivals' needs a configuration";
    if (auto error = configuration_of(given[0], s.opts.arrivals)) return error;
    const configuration& c = *s.opts.arrivals;
    if (c.method != method_kind::partitioned)
        return "--arrivals: " + sumprobe::name_of(c) + " is not split among threads; name openmp:T";
    // Where the pieces are joined in a fixed tree there is one result for all arrival orders, so
    // there would be nothing to search.
    if (!facts_of(c.partition).arrival_order)
        return "--arrivals: the pieces of " + sumprobe::name_of(c) +
               " meet in a fixed tree, whatever order the threads finish in";
    // The number of arrival orders grows as the factorial of the threads: 10 threads have
    // 3,628,800 and 11 have 39,916,800.
    if (c.threads > sumprobe::max_arrival_threads) {
        return "--arrivals: the " + std::to_string(c.threads) + " threads of " +
               sumprobe::name_of(c) + " arrive in too many orders to search; at most " +
               std::to_string(sumprobe::max_arrival_threads) + " threads";
    }
    return std::nullopt;
}

result trace(parse_state& s, std::string_view, given_values given) {
    if (given.empty()) return "option '--trace' needs a configuration";
    // Any configuration that parses is accepted at this point; traced_checks decides later whether
    // its steps can be followed.
    return configuration_of(given[0], s.opts.trace);
}

result plot(parse_state& s, std::string_view, given_values given) {
    if (given.empty() || given[0].empty()) return "option '--plot' needs a file name";
    if (given[0] == "-") return "--plot writes a file; the report goes to standard output";
    if (s.opts.plot) return "'--plot' given twice";
    s.opts.plot = std::string(given[0]);
    return std::nullopt;
}

result worst(parse_state& s, std::string_view, given_values given) {
    // One to nine digits and nothing else, so stoull below can neither throw nor exceed
    // 999,999,999. The || below skips the conversion when this is false.
    const bool count = !given.empty() && !given[0].empty() && given[0].size() <= 9 &&
                       given[0].find_first_not_of("0123456789") == std::string_view::npos;
    if (!count || std::stoull(std::string(given[0])) == 0)
        return "option '--worst' needs a count of steps, from 1";
    // Never 0, since cross_checks and traced_checks read a nonzero worst as "--worst was given".
    s.opts.worst = static_cast<std::size_t>(std::stoull(std::string(given[0])));
    return std::nullopt;
}

result threads(parse_state& s, std::string_view, given_values given) {
    // The same test as for --worst with at most four digits, which bounds the count at 9999.
    const bool count = !given.empty() && !given[0].empty() && given[0].size() <= 4 &&
                       given[0].find_first_not_of("0123456789") == std::string_view::npos;
    if (!count || std::stoul(std::string(given[0])) == 0)
        return "option '--threads' needs a count of threads, from 1";
    s.opts.threads = static_cast<unsigned>(std::stoul(std::string(given[0])));
    return std::nullopt;
}

result diff(parse_state& s, std::string_view, given_values given) {
    // The parser hands over both names or none, so one test covers given[0] and given[1].
    if (given.empty()) return "option '--diff' needs two configurations";
    std::optional<configuration> a;
    std::optional<configuration> b;
    if (auto error = configuration_of(given[0], a)) return error;
    if (auto error = configuration_of(given[1], b)) return error;
    // Stored only after both have parsed, in the order typed.
    s.opts.diff = std::pair{*a, *b};
    return std::nullopt;
}

// -h is the short help, --help the whole.
result help(parse_state& s, std::string_view typed, given_values) {
    (typed == "-h" ? s.opts.short_help : s.opts.help) = true;
    return std::nullopt;
}

result completion(parse_state& s, std::string_view, given_values given) {
    // A nonempty completion also marks that the script was asked for, so only the listed shell
    // names may reach it.
    if (given.empty() || std::find(std::begin(completion_shells), std::end(completion_shells),
                                   given[0]) == std::end(completion_shells)) {
        return "option '--completion' takes 'bash', 'zsh' or 'fish'";
    }
    s.opts.completion = given[0];
    return std::nullopt;
}

// --color alone is always, as in GNU ls and grep.
result colour(parse_state& s, std::string_view, given_values given) {
    // The value has to be attached: in "--color never" the word never is an ordinary argument, and
    // the colour is always.
    const std::string_view when = given.empty() ? "always" : given[0];
    if (when == "auto") {
        s.opts.colour = colour_choice::automatic;
    } else if (when == "always") {
        s.opts.colour = colour_choice::always;
    } else if (when == "never") {
        s.opts.colour = colour_choice::never;
    } else {
        return "--color: " + quoted(when) + " is not auto, always or never";
    }
    return std::nullopt;
}

result version(parse_state& s, std::string_view, given_values) {
    s.opts.version = true;
    return std::nullopt;
}

// In the order --help lists them.
constexpr std::array options_table = {
    option_entry{"--file", "-f", takes::value, "FILE",
                 "read the values from FILE ('-' is standard input)", file},
    option_entry{"--binary", "", takes::attached, "[=TYPE]",
                 "read binary values as numpy's tofile writes them, of TYPE\n"
                 "f64 (the default), f32, f64be or f32be; a .npy file is\n"
                 "read by its header, with or without --binary",
                 binary},
    option_entry{"--slice", "", takes::value, "INDEX",
                 "sum the view a[INDEX] of the .npy array a, indexed as\n"
                 "NumPy indexes it: ::2, 10:-10, or :,3 for a column",
                 slice},
    option_entry{"--column", "", takes::value, "N|NAME",
                 "sum one column of a delimited table (CSV: quotes; lines\n"
                 "end in LF, CRLF or CR), counted from 1 or named by the\n"
                 "header line",
                 column},
    option_entry{"--header", "", takes::nothing, "",
                 "the first line names the columns (implied by a NAME)", header},
    option_entry{"--delimiter", "", takes::value, "C",
                 "the character between fields; else the first line's most\n"
                 "frequent of comma, semicolon and tab",
                 delimiter},
    option_entry{"--decimal-comma", "", takes::nothing, "",
                 "read 1,5 as 1.5; semicolons, tabs and spaces separate\nvalues", decimal_comma},
    option_entry{"--thousands", "", takes::value, "SEP",
                 "read digits grouped by SEP (, . ' or _): 1,234.5; with\n"
                 "--decimal-comma, --thousands . reads 1.234,5",
                 thousands},
    option_entry{"--all-fields", "", takes::nothing, "",
                 "sum every field of lines of delimited fields (a table)", all_fields},
    option_entry{"--skip-empty", "", takes::nothing, "",
                 "pass over empty fields (1,,3) rather than refuse them", skip_empty},
    option_entry{"--nan-as-zero", "", takes::nothing, "",
                 "read each NaN as 0, as numpy.nansum and pandas' sum do", nan_as_zero},
    option_entry{"--config", "", takes::value, "LIST",
                 "the rows, as ORDER/UNIT/METHOD names separated by commas", config},
    option_entry{"--json", "", takes::nothing, "", "write the report, or the answer below, as JSON",
                 json},
    option_entry{"--csv", "", takes::nothing, "", "write the report, or a trace, as CSV", csv},
    option_entry{"--color", "", takes::attached, "[=WHEN]",
                 "colour the exact sum and the results equal to it: auto (on\n"
                 "a terminal, unless NO_COLOR is set; the default), always\n"
                 "(--color alone) or never",
                 colour},
    option_entry{"--match", "", takes::value, "VALUE",
                 "list every configuration that gives VALUE (repeatable);\n"
                 "with at most 10 values every order of them is searched too.\n"
                 "A VALUE of fewer than 17 digits (2349905.031000, 2.35e+06)\n"
                 "also matches results that print as it",
                 match},
    option_entry{"--all", "", takes::nothing, "",
                 "with --match, every configuration, order and tool, not a\nscreen's worth", all},
    option_entry{"--order", "", takes::value, "all",
                 "every order of at most 16 values, on each unit", order},
    option_entry{"--arrivals", "", takes::value, "CONFIG",
                 "every result of a sum split among threads (openmp:T, T up\n"
                 "to 10) over each order in which the threads can arrive",
                 arrivals},
    option_entry{"--trace", "", takes::value, "CONFIG",
                 "the sum one addition a line, with each step's exact error\n"
                 "and the error accumulated up to it",
                 trace},
    option_entry{"--worst", "", takes::value, "K",
                 "with --trace, the K steps with the largest errors", worst},
    option_entry{"--diff", "", takes::two, "A B",
                 "two traces up to the first step where they part; of two\n"
                 "orders or methods, where each made its largest error",
                 diff},
    option_entry{"--plot", "", takes::value, "FILE",
                 "with the report, draw the accumulated error of each traced\n"
                 "row of --config (else given/xmm/recursive,\n"
                 "given/x87-64/recursive and given/xmm/pairwise) against the\n"
                 "step into FILE, an SVG picture",
                 plot},
    option_entry{"--threads", "", takes::value, "N",
                 "threads for a report or --match of a million values or\n"
                 "more: the default is the cores; two at most pay, and the\n"
                 "answer is the same, bit for bit, on any number",
                 threads},
    option_entry{"--help", "-h", takes::nothing, "", "show this help and exit; -h a short one",
                 help},
    option_entry{"--version", "-V", takes::nothing, "", "show the version and exit", version},
    option_entry{"--completion", "", takes::value, "SHELL",
                 "write bash's, zsh's or fish's completion of the options\n"
                 "and of the configurations' names; in bash:\n"
                 ". <(sumprobe --completion bash)",
                 completion},
};

// Matches the long or the short name in full; abbreviations such as --col are not expanded. Null
// when no entry has the name.
const option_entry* entry_named(std::string_view name) {
    const auto* entry = std::find_if(
        options_table.begin(), options_table.end(), [name](const option_entry& option) {
            // Most entries have an empty short name, which must not count as a match for an empty
            // name.
            return name == option.name || (!option.short_name.empty() && name == option.short_name);
        });
    return entry == options_table.end() ? nullptr : entry;
}

// The edits (a byte inserted, removed, changed, or two swapped) that make
// one name the other.
std::size_t edits_between(std::string_view a, std::string_view b) {
    // d[i][j] is the fewest edits that turn the first i bytes of a into the first j of b. It is
    // filled row by row, since each cell needs cells above it and to its left.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    // Against an empty prefix the count is the length of the other: every byte is removed, or in
    // the next line inserted.
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // The cheapest of removing a byte, inserting one, and keeping or changing one, where
            // keeping an equal byte costs nothing.
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1,
                                d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            // Two neighbours swapped count as one edit and not two changes: for "--jsno" and
            // "--json" the last cell is d[4][4] + 1 = 1. i and j must exceed 1 for the indices two
            // back to exist.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

// The one option a mistyped name is nearest to, within two edits.
std::optional<std::string_view> nearest_option(std::string_view name) {
    std::optional<std::string_view> nearest;
    // One above the limit, so that only a distance of 0, 1 or 2 can set nearest.
    std::size_t fewest = 3;
    bool tied = false;
    for (const option_entry& option : options_table) {
        // Names whose lengths differ by more are more edits apart, whatever their text.
        const std::size_t longer = std::max(name.size(), option.name.size());
        // Saves filling a table that cannot win: "--co" and "--completion" differ by 8 in length.
        // The smaller length is taken from the larger because the sizes are unsigned.
        if (longer - std::min(name.size(), option.name.size()) > fewest) continue;
        const std::size_t edits = edits_between(name, option.name);
        if (edits < fewest) {
            fewest = edits;
            nearest = option.name;
            // A closer name cancels a tie among farther ones.
            tied = false;
        } else if (edits == fewest) {
            tied = true;
        }
    }
    // Suggests nothing rather than one of several equals. "--slit" is two edits from both --slice
    // and --plot, so it gets no suggestion.
    return tied ? std::nullopt : nearest;
}

// The absent options are what tells main that parsing failed. usage decides whether main adds the
// pointer to --help after the message.
parsed_options failure(std::string message, bool usage = true) {
    return {std::nullopt, std::move(message), usage};
}

// What the options say together, once each is read.
result cross_checks(parse_state& s) {
    // The first contradiction found is the one reported, and some later tests rely on earlier ones
    // having passed. Apart from refusing, this fills in the column's header and delimiter and the
    // output format.
    options& opts = s.opts;
    if ((s.header || s.delimiter) && !opts.input.column)
        return "--header and --delimiter describe the table that --column reads from";
    if (opts.input.slice && !opts.values.empty())
        return "--slice picks a view of a .npy file's array, not of arguments";
    if (opts.input.slice && opts.input.column)
        return "--slice reads a .npy array, --column a table of text: one at a time";
    if (opts.input.column) {
        // A column chosen by name needs the header line to find it, so a name implies --header. A
        // column chosen by number has a header only if it was given.
        opts.input.column->header = s.header || !opts.input.column->name.empty();
        // Stays empty when none was given, which leaves the choice of separator to the reading of
        // the table.
        opts.input.column->delimiter = s.delimiter;
        if (!opts.values.empty()) return "--column reads a file or standard input, not arguments";
        if (opts.input.binary) return "--column reads text, not --binary";
        if (opts.input.format.all_fields)
            return "--column reads one column; --all-fields every field";
        if (s.delimiter && opts.input.format.decimal_comma && *s.delimiter == ',')
            return "--decimal-comma reads commas inside numbers; they cannot also separate fields";
    }
    // Counts kinds of question, not values: three --match options still add 1. At most one may
    // remain, and 0 means the report.
    const int questions = (opts.matches.empty() ? 0 : 1) + (s.every_order ? 1 : 0) +
                          (opts.arrivals ? 1 : 0) + (opts.trace ? 1 : 0) + (opts.diff ? 1 : 0);
    if (questions > 1)
        return "ask one of --match, --order all, --arrivals, --trace and --diff at a time";
    if (questions == 1 && !opts.configs.empty())
        return "--config chooses the report's rows; it goes alone";
    if (questions == 1 && opts.plot)
        return "--plot draws the report's rows; it goes with no question";
    // Tested only when --config named rows. One row that can be traced, by either kind of trace,
    // is enough; the others do not make it an error.
    if (opts.plot && !opts.configs.empty() &&
        std::none_of(opts.configs.begin(), opts.configs.end(), [](const configuration& c) {
            return sumprobe::traceable(c) || sumprobe::tree_traceable(c);
        }))
        return "--plot draws rows that can be traced (recursive, pairwise, lanes:K, the compiled "
               "loops); --config names none";
    if (opts.worst != 0 && !opts.trace) return "--worst chooses the steps of a --trace";
    if (opts.all && opts.matches.empty()) return "--all lists the whole answer of --match";
    if (s.csv && s.json) return "--csv and --json: one format at a time";
    // Both flags cannot be set here, so the order of the two tests does not matter.
    opts.format = s.csv ? output_format::csv : s.json ? output_format::json : output_format::text;
    // Needs the format and the question count from above. With no question the report is written,
    // and --trace is the one question that CSV can answer.
    if (opts.format == output_format::csv && questions == 1 && !opts.trace)
        return "--csv writes the report or a --trace";
    // A lone argument taken as a file name does not trip this: parse_options has already moved it
    // from values to file.
    if (opts.file && !opts.values.empty())
        return "values come from the arguments or from -f FILE, not both";
    if (opts.input.binary && !opts.values.empty())
        return "--binary reads a file or standard input, not arguments";
    if (opts.input.binary && (opts.input.format.all_fields || opts.input.format.decimal_comma ||
                              opts.input.format.skip_empty))
        return "--all-fields, --decimal-comma and --skip-empty read text, not --binary";
    if (opts.input.format.all_fields && opts.input.format.decimal_comma)
        return "--decimal-comma reads commas inside numbers; --all-fields splits at them";
    const char grouping = opts.input.format.thousands;
    if (grouping != 0) {
        const bool comma_decimal = opts.input.format.decimal_comma;
        if (opts.input.binary) return "--thousands reads text, not --binary";
        // The grouping character may not be the decimal sign, and which sign that is depends on
        // --decimal-comma: "--thousands ." alone is refused, but with --decimal-comma it reads
        // 1.234,5 and the comma is the one refused.
        if (grouping == (comma_decimal ? ',' : '.')) {
            return comma_decimal ? "--thousands ',' is the decimal comma; --thousands . groups"
                                 : "--thousands '.' is the decimal point; with --decimal-comma "
                                   "it groups digits";
        }
        if (grouping == ',' && opts.input.format.all_fields)
            return "--thousands , reads commas inside numbers; --all-fields splits at them";
    }
    return std::nullopt;
}

// Whether the configurations of a --trace or a --diff can be traced.
result traced_checks(const options& opts) {
    // There are two kinds of trace, along one running sum and through a tree of operations. Both
    // are accepted for --trace, but --worst ranks steps of the first kind only.
    if (opts.trace && sumprobe::tree_traceable(*opts.trace)) {
        if (opts.worst != 0) return "--worst chooses among the steps of a recursive configuration";
    } else if (opts.trace && !sumprobe::traceable(*opts.trace)) {
        return sumprobe::name_of(*opts.trace) +
               " cannot be traced: Kahan's and Neumaier's corrections feed their operands to "
               "more than one operation; recursive, pairwise, lanes:K and the compiled loops can";
    }
    if (!opts.diff) return std::nullopt;
    // Put in an array so that one search covers both and the message can name the first that
    // fails.
    const std::array<configuration, 2> both = {opts.diff->first, opts.diff->second};
    // When the steps pair up, the diff follows two running sums side by side, so both must be
    // traceable in that sense; a tree trace does not do. Otherwise the two are compared by their
    // errors, and either kind of trace serves, as tested below.
    if (sumprobe::same_steps(both[0], both[1])) {
        const auto* untraced = std::find_if_not(both.begin(), both.end(), sumprobe::traceable);
        if (untraced == both.end()) return std::nullopt;
        return "a trace follows one running sum: " + sumprobe::name_of(*untraced) +
               " is not a recursive configuration";
    }
    const auto* untraced = std::find_if(both.begin(), both.end(), [](const configuration& c) {
        return !sumprobe::traceable(c) && !sumprobe::tree_traceable(c);
    });
    if (untraced == both.end()) return std::nullopt;
    return sumprobe::name_of(*untraced) +
           " cannot be traced: Kahan's and Neumaier's corrections feed their operands to more "
           "than one operation";
}

}  // namespace

// The table has static storage, so the span stays valid for the whole run.
std::span<const option_entry> option_table() { return options_table; }

parsed_options parse_options(std::span<const std::string_view> args) {
    parse_state s;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // Windows programs show their help for /?, which is no number or file.
        if (!s.only_values && arg == "/?") {
            s.opts.short_help = true;
            continue;
        }
        // Values are told apart before any option lookup, so "-" and -1e5 never reach the table.
        // They are kept as text, in the order given.
        if (s.only_values || !arg.starts_with('-') || arg == "-" || looks_like_number(arg)) {
            s.opts.values.push_back(arg);
            continue;
        }
        if (arg == "--") {
            s.only_values = true;
            continue;
        }
        if (arg.starts_with("--=")) return failure("option '--' takes no value");
        // --name=value or --name value, for the options that take a value.
        std::string_view name = arg;
        // Optional, so that "--color=" with an empty value differs from "--color" with none. Only
        // names with two dashes are split at '=', so "-f=x" is looked up whole and is unknown.
        std::optional<std::string_view> attached;
        if (arg.starts_with("--")) {
            if (const auto equals = arg.find('='); equals != std::string_view::npos) {
                name = arg.substr(0, equals);
                attached = arg.substr(equals + 1);
            }
        }
        const option_entry* entry = entry_named(name);
        if (entry == nullptr) {
            std::string message = "unknown option " + quoted(arg);
            // Short names get no suggestion, as almost any two of them lie within two edits.
            if (const auto nearest = name.starts_with("--") ? nearest_option(name) : std::nullopt)
                message += "; did you mean " + std::string(*nearest) + "?";
            return failure(std::move(message));
        }
        // Stays empty when a value is missing; the handler turns that into its own message.
        std::vector<std::string_view> given;
        switch (entry->arity) {
            case takes::nothing:
                if (attached) return failure("option '" + std::string(name) + "' takes no value");
                break;
            case takes::value:
                if (attached) {
                    given.push_back(*attached);
                } else if (i + 1 < args.size()) {
                    // Takes the next argument whatever it looks like, so "--file --json" names a
                    // file called --json. The increment keeps the loop from reading it again.
                    given.push_back(args[++i]);
                }
                break;
            case takes::attached:
                if (attached) given.push_back(*attached);
                break;
            case takes::two:
                // Both names must be separate arguments. "--diff=A" or a single name at the end
                // leaves given empty, so --diff reports that it needs two.
                if (!attached && i + 2 < args.size()) {
                    given = {args[i + 1], args[i + 2]};
                    i += 2;
                }
                break;
        }
        // name is passed as typed because the help handler tells -h from --help by it. The first
        // failing option ends the parse.
        if (auto error = entry->apply(s, name, given)) return failure(std::move(*error));
    }
    // Asked before anything else is checked.
    if (s.opts.help || s.opts.short_help || s.opts.version || !s.opts.completion.empty())
        return {s.opts, {}};
    // One argument that is no number may name a file, as other tools take
    // one; whether it does is known when it is opened (values.cpp).
    if (s.opts.values.size() == 1 && !s.opts.file) {
        // Scratch space: what is read here is dropped, and only the returned bool decides between
        // value and file name.
        std::vector<double> read;
        input_notes notes;
        // Runs after the loop because the number format may be set by an option that follows the
        // argument, as in "1,5 --decimal-comma".
        if (sumprobe::read_text(s.opts.values[0], s.opts.input, "argument 1", read, notes)) {
            s.opts.file = std::string(s.opts.values[0]);
            s.opts.file_operand = true;
            // Must be emptied before cross_checks, which would otherwise refuse a file operand
            // beside --slice, --column or --binary as if it were a value.
            s.opts.values.clear();
        }
    }
    if (auto error = cross_checks(s)) return failure(std::move(*error));
    options& opts = s.opts;
    // cross_checks has left at most one question set, so the order of this chain does not affect
    // the result.
    opts.asked = !opts.matches.empty() ? question::match
                 : s.every_order       ? question::every_order
                 : opts.arrivals       ? question::arrivals
                 : opts.trace          ? question::trace
                 : opts.diff           ? question::diff
                                       : question::report;
    // Passes false because the options themselves were used correctly and the message already says
    // what can be traced; main then leaves out the pointer to --help.
    if (auto error = traced_checks(opts)) return failure(std::move(*error), false);
    return {opts, {}};
}

}  // namespace probe
