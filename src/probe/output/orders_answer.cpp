// What every order gives on each unit, as text and JSON.
#include "output/answers.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "output/answer_parts.h"
#include "output/json.h"
#include "output/text.h"

namespace probe {

using namespace answer_parts;

namespace {

// The same results, each from as many orders: the examples may differ.
bool same_answer(const unit_orders& a, const unit_orders& b) {
    // The four-iterator form of equal also compares lengths, so a unit with extra results doesn't
    // match. Comparing bits keeps -0 apart from 0 and lets identical NaNs match. Results are
    // paired by position, so both lists must be in the same order.
    return std::equal(a.results.begin(), a.results.end(), b.results.begin(), b.results.end(),
                      [](const order_result& x, const order_result& y) {
                          return std::bit_cast<std::uint64_t>(x.value) ==
                                     std::bit_cast<std::uint64_t>(y.value) &&
                                 x.orders == y.orders;
                      });
}

}  // namespace

std::string orders_text(const std::vector<unit_orders>& units, std::size_t count) {
    // The number of orders is read from the first unit and stated for all of them, which holds as
    // long as each unit was given the same values. With no units it is 0.
    std::string out = "every order of " + std::to_string(count) +
                      " values: " + std::to_string(units.empty() ? 0 : units.front().orders) +
                      " orders on each unit\n";
    // Marks units already named in an earlier block.
    std::vector<bool> done(units.size(), false);
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (done[i]) continue;
        const unit_orders& u = units[i];
        // Units with the same answer share one block, named together.
        std::string names = unit_name(u.unit);
        // Later units with the same answer add only their names. The rows below come from the
        // first unit, so its examples stand for the whole block.
        for (std::size_t j = i + 1; j < units.size(); ++j) {
            if (done[j] || !same_answer(u, units[j])) continue;
            done[j] = true;
            names += ", " + unit_name(units[j].unit);
        }
        out += '\n';
        out += names + ": " + std::to_string(u.results.size()) +
               (u.results.size() == 1 ? " distinct result\n" : " distinct results\n");
        std::vector<std::vector<std::string>> rows;
        for (const order_result& r : u.results) {
            // cppcheck-suppress useStlAlgorithm
            rows.push_back({"  " + shortest_decimal(r.value), hexadecimal(r.value),
                            std::to_string(r.orders) + (r.orders == 1 ? " order" : " orders"),
                            "such as positions " + positions_text(r.example)});
        }
        out += table(rows);
    }
    return out;
}

// Units aren't grouped as they are in the text: each has its own entry with its own examples, even
// if its results repeat another's.
std::string orders_json(const std::vector<unit_orders>& units, std::size_t count) {
    // "units" begins as an empty array, so it prints as [] when there are no units.
    json doc = {{"count", count}, {"units", json::array()}};
    for (const unit_orders& u : units) {
        json results = json::array();
        for (const order_result& r : u.results) {
            // cppcheck-suppress useStlAlgorithm
            results.push_back(
                {{"result", number_json(r.value)}, {"orders", r.orders}, {"example", r.example}});
        }
        doc["units"].push_back(
            {{"unit", unit_name(u.unit)}, {"orders", u.orders}, {"results", results}});
    }
    return doc.dump(2) + "\n";
}

}  // namespace probe
