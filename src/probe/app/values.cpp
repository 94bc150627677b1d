#include "app/values.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>

#include "app/console.h"
#include "common/quoted.h"

namespace probe {
namespace {

// A file this large, held whole, is said to be held.
constexpr long long large_file = 256LL << 20;
// A file this large is read with progress on a terminal.
constexpr long long progress_file = 100'000'000;

std::optional<std::string> read_arguments(const options& opts, std::vector<double>& values,
                                          input_notes& notes) {
    const auto& args = opts.values;
    for (std::size_t i = 0; i < args.size(); ++i) {
        auto error = sumprobe::read_text(args[i], opts.input, "argument " + std::to_string(i + 1),
                                         values, notes);
        if (!error) continue;
        std::error_code ignored;
        if (std::filesystem::is_regular_file(std::string(args[i]), ignored))
            *error += "; it names a file, which is read when it is the only argument";
        return error;
    }
    return std::nullopt;
}

std::optional<std::string> read_stream(const options& opts, std::vector<double>& values,
                                       input_notes& notes,
                                       std::function<void(std::vector<double>&)> drain) {
    const bool from_stdin = !opts.file || *opts.file == "-";
    std::error_code status_error;
    const auto status = from_stdin ? std::filesystem::file_status{}
                                   : std::filesystem::status(*opts.file, status_error);
    if (std::filesystem::is_directory(status))
        return "cannot read " + quoted(*opts.file, longest_name) + ": it is a directory";
    std::FILE* stream = from_stdin ? stdin : std::fopen(opts.file->c_str(), "rb");
    if (stream == nullptr)
        return "cannot open " + quoted(*opts.file, longest_name) + ": " + std::strerror(errno);
    // A terminal waiting for values says so, rather than waiting in silence.
    if (from_stdin && is_terminal(stream)) {
        std::fprintf(
            stderr,
            "sumprobe: reading values from the terminal; end them with %s (--help for more)\n",
            std::string(end_of_input_keys()).c_str());
    } else if (from_stdin) {
        // Bytes as they are, for binary and .npy input; text reads CR as a blank.
        use_binary_mode(stream);
    }
    reading_hooks hooks;
    hooks.drain = std::move(drain);
    // The size of a file, not of a device or a pipe, which have none to tell.
    long long size = 0;
    if (std::filesystem::is_regular_file(status)) {
        const auto bytes = std::filesystem::file_size(*opts.file, status_error);
        if (!status_error) size = static_cast<long long>(bytes);
    }
    if (!hooks.drain && size > large_file) {
        // Only the report has rows that could stream instead.
        std::fprintf(stderr, "sumprobe: holding the %lld MiB of %s in memory%s\n", size >> 20,
                     quoted(*opts.file, longest_name).c_str(),
                     opts.asked == question::report
                         ? " for the orders that rearrange values; rows of the given order "
                           "alone (--config given/...) stream instead"
                         : "");
    }
    std::optional<progress_meter> meter;
    if (size > progress_file && is_terminal(stderr)) {
        meter.emplace(static_cast<std::uint64_t>(size));
        hooks.progress = [&meter](std::size_t bytes) { meter->update(bytes); };
    }
    std::string warning;
    auto error = sumprobe::read_stream(stream, opts.input, values, notes, warning, hooks);
    meter.reset();
    const std::string name =
        from_stdin ? std::string("standard input") : quoted(*opts.file, longest_name);
    if (!warning.empty())
        std::fprintf(stderr, "sumprobe: %s: warning: %s\n", name.c_str(), warning.c_str());
    if (!from_stdin) std::fclose(stream);
    if (error) *error = name + ": " + *error;
    return error;
}

}  // namespace

std::optional<std::string> read_values(const options& opts, std::vector<double>& values,
                                       input_notes& notes,
                                       std::function<void(std::vector<double>&)> drain) {
    if (!opts.values.empty()) return read_arguments(opts, values, notes);
    std::error_code ignored;
    if (opts.file_operand && !std::filesystem::exists(*opts.file, ignored) && !opts.input.binary &&
        !opts.input.column) {
        // No such file: the argument was meant as values, and is refused as one.
        options as_values = opts;
        as_values.values = {*opts.file};
        return read_arguments(as_values, values, notes);
    }
    return read_stream(opts, values, notes, std::move(drain));
}

}  // namespace probe
