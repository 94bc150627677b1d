#include "app/formats.h"

#include "output/answers.h"
#include "output/report.h"

namespace probe {

const renderers& renderers_for(output_format format) {
    static constexpr renderers text = {text_report,     match_text,           orders_text,
                                       arrivals_text,   write_trace_text,     write_operations_text,
                                       write_diff_text, write_error_diff_text};
    static constexpr renderers json = {json_report,     match_json,           orders_json,
                                       arrivals_json,   write_trace_json,     write_operations_json,
                                       write_diff_json, write_error_diff_json};
    static constexpr renderers csv = {csv_report, nullptr,         nullptr,
                                      nullptr,    write_trace_csv, write_operations_csv,
                                      nullptr,    nullptr};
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

}  // namespace probe
