// The rows of configurations that keep the values' places, summed as the
// values arrive: a file larger than memory needs only the sums' states.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "core/analysis.h"
#include "core/configuration.h"
#include "core/exact_sum.h"
#include "core/running_sum.h"

namespace probe {

// Whether every configuration keeps the given order, and none needs the
// count before the first value, so that the values can stream rather than
// be held.
bool keeps_given_order(const std::vector<configuration>& configs);

class streamed_analysis {
public:
    // Every configuration keeps the given order.
    explicit streamed_analysis(const std::vector<configuration>& configs);
    ~streamed_analysis();
    streamed_analysis(const streamed_analysis&) = delete;
    streamed_analysis& operator=(const streamed_analysis&) = delete;

    void add(std::span<const double> values);
    std::size_t count() const { return count_; }
    // The same analysis as analyse() gives on all the values at once.
    analysis finish() const;

private:
    std::vector<configuration> configs_;
    std::vector<std::unique_ptr<running_sum>> sums_;
    exact_accumulator exact_{false};
    exact_accumulator magnitudes_{true};
    std::size_t count_ = 0;
};

}  // namespace probe
