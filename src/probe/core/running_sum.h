// One configuration's running sum, taking the values a piece at a time: a
// stream, or an order made a piece at a time, needs no more than its state.
// The result does not depend on where the pieces are cut, and is the bits
// sum_in_unit gives on all the values at once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "arith/x87_steps.h"
#include "core/configuration.h"
#include "core/units.h"

namespace probe {

class running_sum {
public:
    virtual ~running_sum() = default;
    virtual void add(std::span<const double> values) = 0;
    virtual double result() const = 0;
};

// `count` is how many values will come, which a partitioned sum must know
// before the first (needs_count); the others pass it by.
std::unique_ptr<running_sum> running_sum_of(const configuration& config, std::size_t count);
bool needs_count(const configuration& config);

// Whether a configuration's running sum can be kept beside others of its
// unit in one pass, as the two and four running sums below keep them: the
// recursive sum in a binary64 register, x87 or XMM. Independent chains of
// additions keep the unit busy where one waits out every addition.
bool sums_alongside(const configuration& config);

// Two running sums of such a configuration at once, over two sequences of
// the same length: the first read upwards, the second by a step of 1 or -1
// (an order and its reverse from one array). Each result is the bits
// running_sum_of gives on its sequence alone.
class two_running_sums {
public:
    explicit two_running_sums(const configuration& config);
    void add(std::span<const double> first, const double* second, std::int32_t second_step);
    std::array<double, 2> results() const;

private:
    const unit_facts& unit_;
    x87::extended registers_[2]{};  // +0
    double xmm_[2]{};
};

// Four at once, over four sequences of the same length read upwards: the
// sorted orders made a piece at a time.
class four_running_sums {
public:
    explicit four_running_sums(const configuration& config);
    void add(const std::array<std::span<const double>, 4>& pieces);
    std::array<double, 4> results() const;

private:
    const unit_facts& unit_;
    x87::extended registers_[4]{};  // +0
    double xmm_[4]{};
};

}  // namespace probe
