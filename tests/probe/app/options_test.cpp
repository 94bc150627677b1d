// The command line: what it accepts and refuses, and the help its option
// table writes.
#include "app/options.h"

#include "app/formats.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace probe;

// error is a fragment looked for anywhere in the message, so the wording around it can change
// without touching the case.
struct options_case {
    std::vector<std::string_view> args;
    std::string_view error;  // empty when accepted
};

TEST(CommandLine, AcceptsAndRefuses) {
    // The files named here are not created by the test, so a case rests on parsing alone. Several
    // pairs take one rule from both sides: openmp:256 passes and openmp:257 does not, --arrivals
    // takes 10 threads and refuses 11, --worst needs a --trace beside it. After "--" even "-x" is
    // a value.
    const options_case cases[] = {
        {{"1e20", "17", "-10", "130", "-1e20"}, ""},
        {{"-inf", "-.5", "--", "-x"}, ""},
        {{"--config", "given/xmm/recursive,given/xmm/pairwise", "1"}, ""},
        {{"--config=given/float/kahan", "--json", "-f", "-"}, ""},
        {{"--binary", "--file=data.bin"}, ""},
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
        {{"-x"}, "unknown option '-x'"},
        // The one option within two edits is named; none where two are as near.
        {{"--jsn", "1"}, "unknown option '--jsn'; did you mean --json?"},
        {{"--cofnig=given/xmm/recursive", "1"},
         "unknown option '--cofnig=given/xmm/recursive'; "
         "did you mean --config?"},
        {{"--binray", "1"}, "did you mean --binary?"},
        {{"--help", "/?"}, ""},
        // One argument that is no number is taken as a file, as with -f.
        {{"--binary", "data.bin"}, ""},
        {{"--column", "amount", "sales.csv"}, ""},
        {{"sales.csv", "--binary", "1"}, "not arguments"},
        {{"-V"}, ""},
        {{"-f"}, "needs a file name"},
        {{"--config"}, "needs a list"},
        {{"--config", "given/xmm/nope"}, "unknown method 'nope'"},
        {{"--json=yes"}, "takes no value"},
        {{"-f", "data.txt", "1"}, "not both"},
        {{"--binary", "1"}, "not arguments"},
        {{"--config", "given/xmm/recursive, given/xmm/pairwise", "1"}, ""},
        {{"--config", "", "1"}, "'--config' names no configuration"},
        {{"--config", ",", "1"}, "'--config' names no configuration"},
        {{"--config", "given/xmm/recursive,,given/xmm/kahan", "1"}, "an empty name"},
        {{"-f", "a.txt", "--file", "b.txt"}, "'--file' given twice"},
        {{"--match", "1e400", "1"}, ""},  // answered as beyond binary64
        {{"--match", "x", "1"}, "'x' is not a number"},
        {{"--trace", "given/xmm/recursive", "--worst=2", "--csv", "1"}, ""},
        {{"--worst", "3", "1"}, "--worst chooses the steps of a --trace"},
        {{"--trace", "given/xmm/recursive", "--worst", "0", "1"}, "needs a count of steps"},
        {{"--trace", "given/xmm/recursive", "--worst", "x", "1"}, "needs a count of steps"},
        {{"--csv", "--json", "1"}, "one format at a time"},
        {{"--csv", "--match", "1", "1"}, "--csv writes the report or a --trace"},
        // Sums split among threads: a thread count, and few enough to search their arrivals.
        {{"--config", "given/xmm/openmp:4,given/float/openmp:256", "1"}, ""},
        {{"--config", "given/xmm/openmp:0", "1"}, "'openmp:0' names no thread count"},
        {{"--config", "given/xmm/openmp:257", "1"}, "T from 1 to 256"},
        {{"--config", "given/x87-64/openmp:2", "1"}, "the x87 units take only the recursive"},
        {{"--arrivals", "given/xmm/openmp:10", "--json", "1"}, ""},
        {{"--arrivals", "given/xmm/openmp:11", "1"}, "at most 10 threads"},
        {{"--arrivals", "given/xmm/recursive", "1"}, "is not split among threads"},
        {{"--arrivals", "given/xmm/openmp:2", "--match", "1", "1"}, "ask one of"},
        {{"--arrivals", "given/xmm/openmp:2", "--csv", "1"}, "--csv writes the report"},
        // One column, and a delimiter that can separate fields of numbers.
        {{"--column", "b", "--column", "3"}, "'--column' given twice"},
        {{"--column", "3", "--column", "b"}, "'--column' given twice"},
        {{"--column", "1", "--delimiter", "\n"}, "--delimiter '\\x0A' is a line end"},
        {{"--column", "1", "--delimiter", "\r"}, "is a line end"},
        {{"--column", "1", "--delimiter", "\""}, "is the quote"},
        {{"--column", "1", "--delimiter", "5"}, "is part of numbers"},
        {{"--column", "1", "--delimiter", "e"}, "is part of numbers"},
        {{"--column", "1", "--delimiter", "."}, "is part of numbers"},
        {{"--column", "1", "--delimiter", "|"}, ""},
        {{"--column", "1", "--delimiter", "tab"}, ""},
        {{"--thousands", ",", "1,234.5"}, ""},
        {{"--thousands", ".", "--decimal-comma", "1.234,5"}, ""},
        {{"--thousands", ";", "1"}, "option '--thousands' takes one of , . ' _"},
        {{"--thousands", ".", "1"}, "'.' is the decimal point"},
        {{"--thousands", ",", "--decimal-comma", "1"}, "',' is the decimal comma"},
        {{"--thousands", ",", "--all-fields", "-f", "a.csv"}, "--all-fields splits at them"},
        {{"--thousands", ",", "--binary", "-f", "a.bin"}, "--thousands reads text"},
        {{"--color", "1"}, ""},
        {{"--color=never", "1"}, ""},
        {{"--color=sometimes", "1"}, "--color: 'sometimes' is not auto, always or never"},
    };
    // No guess where none is near, or for a short option.
    for (const std::string_view unknown : {"--frobnicate", "--zzzzz", "-j"}) {
        const std::vector<std::string_view> args = {unknown};
        // Looks only for the absence of a hint; that --frobnicate is refused at all is checked by
        // the table.
        EXPECT_EQ(parse_options(args).error.find("did you mean"), std::string::npos) << unknown;
    }
    for (const options_case& c : cases) {
        const parsed_options parsed = parse_options(c.args);
        // Accepted cases need their own branch: find("") succeeds at 0 in every string, so an
        // empty fragment would match any message.
        if (c.error.empty()) {
            EXPECT_TRUE(parsed.opts) << c.args.front() << ": " << parsed.error;
        } else {
            EXPECT_FALSE(parsed.opts) << c.args.front();
            EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
        }
    }
}

// Colour goes where a person sees it: NO_COLOR and a dumb terminal turn the
// automatic choice off, never a choice the person made.
TEST(CommandLine, ColourWhereItIsWanted) {
    // no_color and term stand for environment variables: a null pointer is an unset one, "" one
    // that is set to nothing.
    struct colour_case {
        colour_choice choice;
        bool terminal;
        const char* no_color;
        const char* term;
        bool wanted;
    };
    // The first row has everything in favour of colour, and the next five each change one input of
    // it. The last two set a stated choice against all the others: always with no terminal, a
    // NO_COLOR and a dumb terminal, never with none of these.
    const colour_case cases[] = {
        {colour_choice::automatic, true, nullptr, "xterm", true},
        {colour_choice::automatic, false, nullptr, "xterm", false},
        {colour_choice::automatic, true, "1", "xterm", false},
        {colour_choice::automatic, true, "", "xterm", true},  // set but empty: unset
        {colour_choice::automatic, true, nullptr, "dumb", false},
        {colour_choice::automatic, true, nullptr, nullptr, true},
        {colour_choice::always, false, "1", "dumb", true},
        {colour_choice::never, true, nullptr, "xterm", false},
    };
    for (const colour_case& c : cases) {
        // The environment's values are passed in, so the test need not alter the process's own.
        // The message puts "unset" for null, because streaming a null char pointer is undefined.
        EXPECT_EQ(colour_wanted(c.choice, c.terminal, c.no_color, c.term), c.wanted)
            << static_cast<int>(c.choice) << " " << c.terminal << " "
            << (c.no_color != nullptr ? c.no_color : "unset") << " "
            << (c.term != nullptr ? c.term : "unset");
    }
    const std::vector<std::string_view> bare = {"--color", "1"};
    // A bare --color means always and does not take the next argument: "1" as its value would be
    // refused, as "sometimes" is in the table above.
    EXPECT_EQ(parse_options(bare).opts->colour, colour_choice::always);
    const std::vector<std::string_view> none = {"1"};
    EXPECT_EQ(parse_options(none).opts->colour, colour_choice::automatic);
}

TEST(CommandLine, NegativeNumbersAreValues) {
    // The first --json is an option and the second, after "--", a value. Between them a leading
    // minus makes no option where the argument reads as a number, -Inf with its capital included.
    const std::vector<std::string_view> args = {"--json", "-10", "-1e20", "-Inf", "--", "--json"};
    const parsed_options parsed = parse_options(args);
    ASSERT_TRUE(parsed.opts);
    EXPECT_EQ(parsed.opts->format, output_format::json);
    EXPECT_EQ(parsed.opts->values,
              (std::vector<std::string_view>{"-10", "-1e20", "-Inf", "--json"}));
}

// The help is written from the option table: every option is there once,
// at the start of a line, and every line fits 80 columns.
// -h fits a screen, and every option it names is one the parser knows.
TEST(CommandLine, ShortHelpFitsAScreen) {
    const std::string help = short_help_text();
    std::size_t lines = 0;
    // Counts one line per newline and relies on the text ending with one: start then lands on
    // size() and the loop stops.
    for (std::size_t start = 0; start < help.size(); ++lines) {
        const std::size_t end = help.find('\n', start);
        EXPECT_LE(end - start, 80u) << help.substr(start, end - start);
        start = end + 1;
    }
    EXPECT_LE(lines, 24u);
    for (std::size_t at = help.find(" --"); at != std::string::npos;
         at = help.find(" --", at + 1)) {
        // at is the space before the name, so the name starts at at + 1 and runs to a space,
        // comma, semicolon or newline. Followed by other punctuation, as in "--json.", it would be
        // looked up with that sign and not be found.
        const std::size_t end = help.find_first_of(" ,;\n", at + 1);
        const std::string name = help.substr(at + 1, end - at - 1);
        const bool known = std::any_of(option_table().begin(), option_table().end(),
                                       [&](const option_entry& e) { return e.name == name; });
        EXPECT_TRUE(known) << name;
    }
}

TEST(CommandLine, HelpFromTheTable) {
    const std::string help = help_text();
    std::size_t start = 0;
    while (start < help.size()) {
        const std::size_t end = help.find('\n', start);
        EXPECT_LE(end - start, 80u) << help.substr(start, end - start);
        start = end + 1;
    }
    for (const option_entry& entry : option_table()) {
        // Both layouts put the long name in the seventh column: after six spaces, or after two
        // spaces, a two-character short name, a comma and a space. The leading newline ties the
        // match to the start of a line, so mentions inside descriptions do not count.
        const std::string shown =
            entry.short_name.empty()
                ? "\n      " + std::string(entry.name)
                : "\n  " + std::string(entry.short_name) + ", " + std::string(entry.name);
        // Once, as a whole name: --all is not --all-fields.
        std::size_t times = 0;
        for (std::size_t at = help.find(shown); at != std::string::npos;
             at = help.find(shown, at + 1)) {
            // A match at the very end of the text is covered too: operator[] at size() gives a
            // null character.
            const char next = help[at + shown.size()];
            // The cast is needed because isalpha is undefined for a negative char.
            if (next != '-' && std::isalpha(static_cast<unsigned char>(next)) == 0) ++times;
        }
        EXPECT_EQ(times, 1u) << entry.name;
        // Each name the table holds is one the parser knows.
        const std::vector<std::string_view> args = {entry.name};
        // An option given without the value it needs is still refused, as --config is with "needs
        // a list", so only the unknown-option message is ruled out.
        EXPECT_EQ(parse_options(args).error.find("unknown option"), std::string::npos);
    }
    // The nine spaces before shuffled:SEED line it up under the names that follow "Orders:". The
    // text is compared whole, so a new order or a different wrapping has to be entered here as
    // well.
    EXPECT_NE(help.find("\nOrders:  given reversed ascending descending abs-ascending "
                        "abs-descending\n         shuffled:SEED\n"),
              std::string::npos)
        << help;
}

}  // namespace
