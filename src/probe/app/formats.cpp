/*
 * Settles two things about output: the table of functions that render each answer in the chosen
 * format, and whether text is coloured. main asks renderers_for once and hands the table to the
 * question being answered. colour_wanted gets the terminal test and the environment's values as
 * arguments and reads nothing itself.
 */
#include "app/formats.h"

#include <string_view>

#include "output/answers.h"
#include "output/report.h"

namespace probe {

const renderers& renderers_for(output_format format) {
    // JSON and CSV are for scripts: never coloured.
    constexpr auto json_report_of = [](const analysis& a, const input_notes& notes, bool) {
        return json_report(a, notes);
    };
    constexpr auto csv_report_of = [](const analysis& a, const input_notes& notes, bool) {
        return csv_report(a, notes);
    };
    // The tables are static because a reference to one is returned. Entries are positional and
    // must follow the member order of renderers.
    static constexpr renderers text = {text_report,     match_text,           orders_text,
                                       arrivals_text,   write_trace_text,     write_operations_text,
                                       write_diff_text, write_error_diff_text};
    static constexpr renderers json = {json_report_of,  match_json,           orders_json,
                                       arrivals_json,   write_trace_json,     write_operations_json,
                                       write_diff_json, write_error_diff_json};
    // The nulls must not be called; cross_checks refuses --csv with a question other than --trace,
    // before this table is used.
    static constexpr renderers csv = {csv_report_of, nullptr,         nullptr,
                                      nullptr,       write_trace_csv, write_operations_csv,
                                      nullptr,       nullptr};
    switch (format) {
        case output_format::json:
            return json;
        case output_format::csv:
            return csv;
        case output_format::text:
            break;
    }
    return text;
}

bool colour_wanted(colour_choice choice, bool terminal, const char* no_color, const char* term) {
    switch (choice) {
        case colour_choice::always:
            return true;
        case colour_choice::never:
            return false;
        case colour_choice::automatic:
            break;
    }
    const bool no_colour_set = no_color != nullptr && no_color[0] != '\0';
    const bool dumb = term != nullptr && std::string_view(term) == "dumb";
    return terminal && !no_colour_set && !dumb;
}

}  // namespace probe
