// What every order gives on each unit, as text and JSON.
#include "output/answers.h"

#include "output/answer_parts.h"
#include "output/json.h"
#include "output/text.h"

namespace probe {

using namespace answer_parts;

std::string orders_text(const std::vector<unit_orders>& units, std::size_t count) {
    std::string out = "every order of " + std::to_string(count) +
                      " values: " + std::to_string(units.empty() ? 0 : units.front().orders) +
                      " orders on each unit\n";
    for (const unit_orders& u : units) {
        out += '\n';
        out += unit_name(u.unit) + ": " + std::to_string(u.results.size()) +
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

std::string orders_json(const std::vector<unit_orders>& units, std::size_t count) {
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
