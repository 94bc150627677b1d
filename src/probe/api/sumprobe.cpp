/*
 * Passes calls in namespace sumprobe on to namespace probe and adapts arguments where the two
 * differ: bytes gain a stream, text gains a list reader, and const values are copied before they
 * are rearranged. No state is kept here between calls. Mind the two meanings of an empty optional:
 * from the reading functions it means success and a string is the error, while from load_state and
 * match_target_of it means failure, with the reason in `why`.
 */
#include "api/sumprobe.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>

#include "core/evaluate.h"
#include "core/exact_state.h"
#include "core/exact_sum.h"
#include "core/orders.h"
#include "core/printed.h"
#include "input/list_reader.h"
#include "input/number.h"

namespace sumprobe {

std::optional<std::string> read_stream(std::FILE* stream, const input_request& request,
                                       std::vector<double>& values, input_notes& notes,
                                       std::string& warning, const reading_hooks& hooks) {
    return probe::read_stream(stream, request, values, notes, warning, hooks);
}

std::optional<std::string> read_bytes(std::string_view bytes, const input_request& request,
                                      std::vector<double>& values, input_notes& notes,
                                      std::string& warning) {
    // The stream reader needs a FILE, so the bytes go through a temporary one, which fclose
    // deletes on every return path. Empty input passes the check below, since zero bytes asked for
    // equal zero written.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(), std::fclose);
    if (!file) return std::string("cannot make a temporary file: ") + std::strerror(errno);
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size() ||
        std::fflush(file.get()) != 0)
        return std::string("cannot write a temporary file: ") + std::strerror(errno);
    // Writing left the position at the end; without this the reader would start there and find no
    // input.
    std::rewind(file.get());
    return probe::read_stream(file.get(), request, values, notes, warning);
}

std::optional<std::string> read_text(std::string_view text, const input_request& request,
                                     std::string place, std::vector<double>& values,
                                     input_notes& notes) {
    // `values` may already hold numbers from an earlier call. With 3 present, the NaN replacement
    // starts at index 3 and leaves those alone.
    const std::size_t before = values.size();
    probe::list_reader reader(values, notes, request.format, std::move(place));
    // A failed feed skips finish, so the error returned is that of the first failure.
    if (!reader.feed(text) || !reader.finish()) return reader.error();
    if (request.nan_as_zero) probe::read_nans_as_zero(std::span(values).subspan(before), notes);
    return std::nullopt;
}

double exact_sum(std::span<const double> values) { return probe::exact_sum(values); }

std::string save_state(const exact_accumulator& sum) {
    return probe::save_exact_state(sum.parts());
}

std::optional<exact_accumulator> load_state(std::string_view bytes, std::string& why) {
    const std::optional<probe::exact_parts> parts = probe::load_exact_state(bytes, why);
    if (!parts) return std::nullopt;
    return exact_accumulator(*parts);
}

double sum(std::span<const double> values, const configuration& config) {
    // Arranging works in place, so it gets a copy and the caller's order survives.
    std::vector<double> arranged(values.begin(), values.end());
    probe::arrange_in_place(config.order, config.seed, arranged);
    return probe::sum_in_unit(config, arranged);
}

analysis analyse(std::span<const double> values, const std::vector<configuration>& configs,
                 unsigned threads) {
    return probe::analyse(values, configs, threads);
}

analysis analyse_in_place(std::span<double> values, const std::vector<configuration>& configs,
                          unsigned threads) {
    return probe::analyse_in_place(values, configs, threads);
}

bool streams(const std::vector<configuration>& configs) {
    return probe::keeps_given_order(configs);
}

std::vector<match_result> match(std::span<const match_target> targets,
                                std::span<const double> values, unsigned threads) {
    return probe::match_values(targets, values, threads);
}

std::optional<match_target> match_target_of(std::string_view text, std::string& why) {
    const probe::number n = probe::parse_number(text);
    if (n.status == probe::number_status::too_large) {
        // Only a sum that overflowed gives the infinity of its sign.
        const bool negative = text.starts_with('-') || text.starts_with(probe::typeset_minus);
        const double inf = std::numeric_limits<double>::infinity();
        return match_target{negative ? -inf : inf, std::nullopt, std::string(text)};
    }
    if (n.status != probe::number_status::ok) {
        why = "is not a number";
        return std::nullopt;
    }
    return match_target{n.value, probe::printed_form_of(text), std::nullopt};
}

arrivals every_arrival(std::span<const double> values, const configuration& config) {
    // Arranged by the same order and seed as in sum, so both work on the same sequence.
    std::vector<double> arranged(values.begin(), values.end());
    probe::arrange_in_place(config.order, config.seed, arranged);
    return probe::arrivals_of(config, arranged);
}

std::vector<unit_orders> every_order(std::span<const double> values) {
    return probe::every_order_on_every_unit(values);
}

}  // namespace sumprobe
