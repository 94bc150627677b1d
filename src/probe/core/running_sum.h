// One configuration's running sum, taking the values a piece at a time: a
// stream, or an order made a piece at a time, needs no more than its state.
// The result does not depend on where the pieces are cut, and is the bits
// sum_in_unit gives on all the values at once.
#pragma once

#include <memory>
#include <span>

#include "configuration.h"

namespace probe {

class running_sum {
public:
    virtual ~running_sum() = default;
    virtual void add(std::span<const double> values) = 0;
    virtual double result() const = 0;
};

std::unique_ptr<running_sum> running_sum_of(const configuration& config);

}  // namespace probe
