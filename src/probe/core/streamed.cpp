/*
 * Passes each piece on to two exact accumulators and to every configuration's running sum, then
 * makes the rows from them when asked. The sums are made in the order of the configurations, so
 * the same index serves both.
 */
#include "core/streamed.h"

#include <algorithm>
#include <iterator>

namespace probe {

bool keeps_given_order(const std::vector<configuration>& configs) {
    return std::all_of(configs.begin(), configs.end(), [](const configuration& c) {
        return c.order == order_kind::given && !needs_count(c);
    });
}

streamed_analysis::streamed_analysis(const std::vector<configuration>& configs)
    : configs_(configs) {
    // No configuration here needs the count (keeps_given_order).
    std::transform(configs_.begin(), configs_.end(), std::back_inserter(sums_),
                   [](const configuration& c) { return running_sum_of(c, 0); });
}

streamed_analysis::~streamed_analysis() = default;

void streamed_analysis::add(std::span<const double> values) {
    exact_.add(values);
    magnitudes_.add(values);
    for (const auto& sum : sums_) sum->add(values);
    count_ += values.size();
}

// Changes no state, so more values can be added afterwards. The count and both exact results must
// be set before the loop, as every row is made from them.
analysis streamed_analysis::finish() const {
    analysis a;
    a.count = count_;
    a.exact = exact_.result();
    a.magnitudes = magnitudes_.result();
    for (std::size_t j = 0; j < configs_.size(); ++j) {
        a.rows.push_back(row_of(configs_[j], sums_[j]->result(), a.count, a.magnitudes, a.exact));
    }
    return a;
}

}  // namespace probe
