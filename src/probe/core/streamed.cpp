#include "streamed.h"

#include <algorithm>
#include <iterator>
#include <numeric>

#include "methods.h"
#include "steps.h"
#include "unit_scope.h"
#include "xmm_ops.h"

namespace probe {

class streamed_analysis::running_sum {
public:
    virtual ~running_sum() = default;
    virtual void add(std::span<const double> values) = 0;
    virtual double result() const = 0;
};

namespace {

// A method's state from methods.h, on an SSE2 unit, in the unit's MXCSR mode.
template <class State>
class method_sum final : public streamed_analysis::running_sum {
public:
    template <class... Arguments>
    explicit method_sum(const unit_facts& unit, Arguments... arguments)
        : unit_(unit), state_(arguments...) {}
    void add(std::span<const double> values) override {
        const unit_scope scope(unit_);
        state_.add(values);
    }
    double result() const override {
        const unit_scope scope(unit_);
        return static_cast<double>(state_.result());
    }

private:
    const unit_facts& unit_;
    State state_;
};

// The x87 units' running sum, held whole between pieces as the stepper
// holds it: the register's 64 bits, or the binary64 it is spilled to.
class x87_sum final : public streamed_analysis::running_sum {
public:
    explicit x87_sum(unit_kind unit) : stepper_(unit) {}
    void add(std::span<const double> values) override {
        const unit_scope scope(stepper_.unit());
        sum_ = std::accumulate(values.begin(), values.end(), sum_,
                               [this](const held_sum& sum, double x) {
                                   return stepper_.add_at_held_precision(sum, x);
                               });
    }
    double result() const override { return stepper_.result(sum_); }

private:
    unit_stepper stepper_;
    held_sum sum_;
};

template <class Unit>
std::unique_ptr<streamed_analysis::running_sum> method_state(const configuration& c) {
    const unit_facts& unit = facts_of(c.unit);
    switch (c.method) {
        case method_kind::recursive:
            return std::make_unique<method_sum<recursive_state<Unit>>>(unit);
        case method_kind::pairwise:
            return std::make_unique<method_sum<pairwise_state<Unit>>>(unit);
        case method_kind::kahan:
            return std::make_unique<method_sum<kahan_state<Unit>>>(unit);
        case method_kind::neumaier:
            return std::make_unique<method_sum<neumaier_state<Unit>>>(unit);
        case method_kind::lanes:
            return std::make_unique<method_sum<lanes_state<Unit>>>(unit, std::size_t{c.lanes});
    }
    return nullptr;
}

std::unique_ptr<streamed_analysis::running_sum> state_of(const configuration& c) {
    switch (facts_of(c.unit).kernel) {
        case kernel_kind::sse2_binary64:
            return method_state<xmm::binary64>(c);
        case kernel_kind::sse2_binary32:
            return method_state<xmm::binary32>(c);
        case kernel_kind::x87_register:
        case kernel_kind::x87_memory:
            return std::make_unique<x87_sum>(c.unit);
    }
    return nullptr;
}

}  // namespace

bool keeps_given_order(const std::vector<configuration>& configs) {
    return std::all_of(configs.begin(), configs.end(),
                       [](const configuration& c) { return c.order == order_kind::given; });
}

streamed_analysis::streamed_analysis(const std::vector<configuration>& configs)
    : configs_(configs) {
    std::transform(configs_.begin(), configs_.end(), std::back_inserter(sums_), state_of);
}

streamed_analysis::~streamed_analysis() = default;

void streamed_analysis::add(std::span<const double> values) {
    exact_.add(values);
    magnitudes_.add(values);
    for (const auto& sum : sums_) sum->add(values);
    count_ += values.size();
}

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
