// --help: the options from their table, then the orders, units and methods
// from core's tables.
#include <algorithm>
#include <string>
#include <string_view>

#include "app/console.h"
#include "app/options.h"

namespace probe {
namespace {

// An option's help starts in this column, or on the next line under it
// when its name and value reach it.
constexpr std::size_t help_column = 21;

// Built by appending: GCC 12 warns falsely on chains of operator+ here.
std::string option_lines(const option_entry& entry) {
    // Six spaces stand in for the indent of two and the four characters of "-f, ", so that long
    // names line up with or without a short one.
    std::string text(entry.short_name.empty() ? 6 : 2, ' ');
    if (!entry.short_name.empty()) {
        text += entry.short_name;
        text += ", ";
    }
    text += entry.name;
    // An attached value is shown against the name, as in --binary[=TYPE]; the others read --file
    // FILE.
    if (!entry.shown.empty() && entry.arity != takes::attached) text += ' ';
    text += entry.shown;
    // "  -f, --file FILE" is 17 long and is padded by 4. "      --decimal-comma" is 21, which
    // leaves no space before the column, so its help starts on the next line.
    if (text.size() < help_column) {
        text.append(help_column - text.size(), ' ');
    } else {
        text += '\n';
        text.append(help_column, ' ');
    }
    for (const char c : entry.help) {
        text += c;
        // The table's help holds its own line breaks; each is followed by the indent, so the text
        // stays in its column.
        if (c == '\n') text.append(help_column, ' ');
    }
    text += '\n';
    return text;
}

// A word of a list of methods, after a space, or on a line of its own
// under the list's first when the line would pass 80 columns.
void append_wrapped(std::string& text, std::string_view word) {
    // With no line break yet, rfind gives npos and npos + 1 wraps to 0, so the whole text counts
    // as the current line.
    const std::size_t line = text.size() - (text.rfind('\n') + 1);
    // The 1 is the space before the word. After 70 characters a word of 9 makes 80 and stays; one
    // of 10 goes to a new line, where eight spaces and the usual one indent it by 9.
    if (line + 1 + word.size() > 80) text += "\n        ";
    text += ' ';
    text += word;
}

}  // namespace

std::string short_help_text() {
    std::string text =
        "Usage: sumprobe [OPTION]... [VALUE]...\n"
        "  or:  sumprobe [OPTION]... FILE\n"
        "What each order, arithmetic unit and method makes of your values, against\n"
        "their exact sum.\n"
        "\n"
        "Examples:\n"
        "  sumprobe 1e20 17 -10 130 -1e20      every row against the exact sum\n"
        "  sumprobe --match 136 1e20 17 -10 130 -1e20\n"
        "                                      which configurations give 136\n"
        "\n"
        "Often used:\n"
        "  -f FILE         the values from FILE; a FILE alone is read too\n"
        "  --binary        binary64 values, as numpy's tofile writes them\n"
        "  --column NAME   one column of a table\n"
        "  --config LIST   the rows, as ORDER/UNIT/METHOD names\n"
        "  --match VALUE   which configurations give VALUE\n"
        "  --trace CONFIG  the sum one addition a line\n"
        "  --diff A B      two sums side by side, up to where they part\n"
        "  --json, --csv   for programs\n"
        "\n"
        "sumprobe --help lists every option, order, unit, method and tool;\n";
    text += manual_name();
    text += " says how each is computed.\n";
    return text;
}

// Builds the lists as strings of their own, then joins them with labels and fixed text. Most names
// come from tables, so a row added there shows up without an edit; recursive, pairwise, kahan and
// neumaier are typed into the text and would need one.
std::string help_text() {
    std::string options;
    for (const option_entry& entry : option_table()) options += option_lines(entry);
    std::string orders;
    for (const std::string& order : sumprobe::order_name_list()) {
        // Wrapped to 80 columns after "Orders:  ".
        const std::size_t line = orders.size() - (orders.rfind('\n') + 1);
        // The limit is 72 because the label "Orders: ", 8 characters, is put in front only later.
        // The first name is never wrapped, which would leave the label alone on its line.
        if (!orders.empty() && line + 1 + order.size() > 72) orders += "\n        ";
        orders += ' ';
        orders += order;
    }
    std::string units;
    for (const unit_facts& unit : sumprobe::unit_table) {
        units += ' ';
        units += unit.name;
    }
    std::string lanes;
    for (const unsigned k : sumprobe::lane_counts) {
        if (!lanes.empty()) lanes += ", ";
        lanes += std::to_string(k);
    }
    std::string loops = "         loops as compilers vectorise them (xmm, xmm-ftz):";
    for (const loop_facts& loop : sumprobe::loop_table) append_wrapped(loops, loop.name);
    std::string libraries = "         libraries' reductions (xmm, xmm-ftz):";
    std::string over_floats = "\n         over float arrays too (float, float-ftz):";
    for (const library_facts& library : sumprobe::library_table) {
        // Eigen's rows take the first aligned value: eigen-avx:2.
        const std::string name =
            std::string(library.name) + (library.packet_bytes != 0 ? "[:H]" : "");
        append_wrapped(libraries, name);
        // A library that also takes binary32 is named in both lists. The second is gathered apart
        // and joined after the loop, since each wraps by its own last line.
        if (library.binary32) append_wrapped(over_floats, name);
    }
    libraries += over_floats;
    // Built by appending: GCC 12 warns falsely on chains of operator+ here.
    std::string text =
        "Usage: sumprobe [OPTION]... [VALUE]...\n"
        "  or:  sumprobe [OPTION]... FILE\n"
        "Sums binary64 values in several orders, on several arithmetic units and by\n"
        "several methods, and compares each result with the exact sum.\n"
        "\n"
        "Values come from the arguments, a file named as the one argument (or by -f),\n"
        "or standard input when there are none:\n"
        "decimal or hexadecimal (0x1.8p+3) numbers, inf and nan, separated by\n"
        "whitespace or commas. Text that could mean something else (1,5 or 1,234 or\n"
        "lines of a table) is refused, with what to pass instead.\n"
        "\n";
    text += options;
    text += "\nOrders: ";
    text += orders;
    text += "\nUnits:  ";
    text += units;
    text += "\nMethods: recursive pairwise kahan neumaier lanes:K (K = ";
    text += lanes;
    text += ");\n";
    // The label is in the string before the names, so append_wrapped counts it towards the 80
    // columns.
    std::string schemes = "         split among T threads (1 to ";
    schemes += std::to_string(sumprobe::max_threads);
    schemes += "):";
    for (const partition_facts& scheme : sumprobe::partition_table)
        append_wrapped(schemes, std::string(scheme.name) + ":T");
    text += schemes;
    text += '\n';
    text += loops;
    text += '\n';
    text += libraries;
    text +=
        "\n"
        "         the x87 units take recursive only\n"
        "\n"
        "Which row is my build (";
    text += manual_name();
    text += " says how each was checked):\n";
    for (const tool_facts& tool : sumprobe::tool_table) {
        std::string line = "  " + std::string(tool.tool);
        // Rows start at column 42, or two spaces after a longer name: a line of 41 is widened to
        // 43, so name and row never touch.
        line.resize(std::max<std::size_t>(line.size() + 2, 42), ' ');
        text += line + std::string(tool.row) + '\n';
    }
    text +=
        "  math.fsum                               the exact sum\n"
        "\n"
        "Exit status: 0 after a report; 1 when --match found no configuration for a\n"
        "value; 2 for bad input, a bad command line, or output that could not be\n"
        "written.\n"
        "See ";
    text += manual_name();
    text += " for the report and the default rows.\n";
    return text;
}

}  // namespace probe
