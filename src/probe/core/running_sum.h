// One configuration's running sum, taking the values a piece at a time: a
// stream, or an order made a piece at a time, needs no more than its state.
// The result does not depend on where the pieces are cut, and is the bits
// sum_in_unit gives on all the values at once.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "configuration.h"
#include "units.h"
#include "x87_steps.h"

namespace probe {

class running_sum {
public:
    virtual ~running_sum() = default;
    virtual void add(std::span<const double> values) = 0;
    virtual double result() const = 0;
};

std::unique_ptr<running_sum> running_sum_of(const configuration& config);

// Two running sums of one configuration at once, over two sequences of the
// same length: the first read upwards, the second by a step of 1 or -1 (an
// order and its reverse from one array, or two orders made a piece at a
// time). Each result is the bits running_sum_of gives on its sequence
// alone. Only the recursive sum in a binary64 register has them: two chains
// of additions in flight, where one waits out every addition.
class two_running_sums {
public:
    static bool available(const configuration& config);

    explicit two_running_sums(const configuration& config);
    void add(std::span<const double> first, const double* second, std::int32_t second_step);
    std::array<double, 2> results() const;

private:
    const unit_facts& unit_;
    x87::extended registers_[2]{};  // +0
    double xmm_[2]{};
};

}  // namespace probe
