// sumprobe: what each order, arithmetic unit and summation method makes of a
// person's own values, against their exact sum.
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "app/console.h"
#include "app/formats.h"
#include "app/options.h"
#include "app/questions.h"

int main(int argc, char** argv) {
    using namespace probe;
    const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const parsed_options parsed = parse_options(args);
    if (!parsed.opts)
        return fail(parsed.usage ? parsed.error + " (see sumprobe --help)" : parsed.error);
    const options& opts = *parsed.opts;
    if (opts.help) return write_answer(help_text(), "the help");
    if (opts.short_help) return write_answer(short_help_text(), "the help");
    if (!opts.completion.empty()) {
        return write_answer(completion_script(opts.completion), "the completion");
    }
    if (opts.version)
        return write_answer(std::string("sumprobe ") + SUMPROBE_VERSION + "\n", "the version");

    // CSV's records end in CRLF as written; a text-mode stream would double the CR.
    if (opts.format == output_format::csv) use_binary_mode(stdout);
    const renderers& out = renderers_for(opts.format);
    std::vector<double> values;
    try {
        switch (opts.asked) {
            case question::match:
                return questions::match(opts, out, values);
            case question::every_order:
                return questions::every_order(opts, out, values);
            case question::arrivals:
                return questions::arrivals(opts, out, values);
            case question::trace:
                return questions::trace(opts, out, values);
            case question::diff:
                return questions::diff(opts, out, values);
            case question::report:
                break;
        }
        return questions::report(opts, out, values);
    } catch (const std::bad_alloc&) {
        // Held values that outgrow memory end in a message, not an abort.
        const std::size_t held = values.size();
        values.clear();
        values.shrink_to_fit();
        return fail("out of memory holding " + std::to_string(held) +
                    " values; sum the file in parts, or where more memory is free");
    }
}
