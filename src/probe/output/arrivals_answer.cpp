// What a sum split among threads gives over every order in which they
// arrive, as text and JSON.
#include <bit>
#include <cstdint>

#include "output/answer_parts.h"
#include "output/answers.h"
#include "output/json.h"
#include "output/text.h"

namespace probe {

using namespace answer_parts;

namespace {

// Compares bits because == would take 0.0 and -0.0 for the same result, and would not find a NaN
// equal to itself.
bool same_bits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

}  // namespace

std::string arrivals_text(const configuration& config, const arrivals& found) {
    // Made once, as both the heading and every row of the table use it.
    const std::string total = std::to_string(found.total);
    std::string out =
        name_of(config) + ": " +
        (config.threads == 1
             ? std::string("1 thread, whose partial sum is added in 1 order\n")
             : std::to_string(config.threads) + " threads, whose partial sums can be added in " +
                   total + " orders\n") +
        std::to_string(found.results.size()) +
        (found.results.size() == 1 ? " distinct result:\n" : " distinct results:\n");
    std::vector<std::vector<std::string>> rows;
    for (const arrival_result& r : found.results) {
        // The row for thread order is found by its value. With more than one order it gets a
        // remark; with a single order the remark would add nothing and is left out.
        const bool thread_order = same_bits(r.value, found.thread_order);
        // cppcheck-suppress useStlAlgorithm
        rows.push_back(
            {"  " + shortest_decimal(r.value), hexadecimal(r.value),
             (found.total == 1 ? std::string("the one order")
                               : std::to_string(r.orders) + " of the " + total + " orders") +
                 (thread_order && found.total > 1 ? ", among them thread order" : "")});
    }
    return out + table(rows);
}

// Thread order is given once, as a value beside the results, where the text marks the row instead.
// A script that wants the row has to look for an equal result.
std::string arrivals_json(const configuration& config, const arrivals& found) {
    json results = json::array();
    for (const arrival_result& r : found.results) {
        // cppcheck-suppress useStlAlgorithm
        results.push_back({{"result", number_json(r.value)}, {"orders", r.orders}});
    }
    const json doc = {{"configuration", name_of(config)},
                      {"threads", config.threads},
                      {"orders", found.total},
                      {"thread_order", number_json(found.thread_order)},
                      {"results", results}};
    return doc.dump(2) + "\n";
}

}  // namespace probe
