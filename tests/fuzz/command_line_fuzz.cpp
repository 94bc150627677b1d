// The command line parsed from arbitrary arguments (the input split at NUL
// bytes): an answer or a message, and an answer that holds together.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/options.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> words(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            words.emplace_back();
        } else {
            words.back() += static_cast<char>(data[i]);
        }
    }
    const std::vector<std::string_view> args(words.begin(), words.end());
    const probe::parsed_options parsed = probe::parse_options(args);
    if (!parsed.opts) {
        require(!parsed.error.empty());
        return 0;
    }
    const probe::options& o = *parsed.opts;
    // Asked before any other check, as --help is.
    if (o.help || o.short_help || o.version || !o.completion.empty()) return 0;
    // One question at a time, and the one asked is the one whose option came.
    const int questions = (o.matches.empty() ? 0 : 1) + (o.trace ? 1 : 0) + (o.diff ? 1 : 0);
    require(questions <= 1);
    require((o.asked == probe::question::match) == !o.matches.empty());
    require((o.asked == probe::question::trace) == o.trace.has_value());
    require((o.asked == probe::question::diff) == o.diff.has_value());
    require(o.asked == probe::question::report || o.configs.empty());
    require(!(o.file && !o.values.empty()));
    require(!(o.input.binary && !o.values.empty()));
    if (o.input.column) require(o.input.column->index > 0 || !o.input.column->name.empty());
    return 0;
}
