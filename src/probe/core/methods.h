// Summation methods beyond the single running sum, over one arithmetic unit
// (xmm::binary64 or xmm::binary32): every operation is the unit's, in the
// order written here. Each returns the unit's value, which widens exactly.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <numeric>
#include <span>
#include <vector>

namespace probe {

// NumPy's pairwise summation (pairwise_sum in its umath loops): below numpy_unrolled elements a
// plain loop; up to numpy_blocked_limit, eight running sums combined as
// ((r0+r1)+(r2+r3))+((r4+r5)+(r6+r7)), then the leftover elements one by
// one; above, two halves split at a multiple of eight.
inline constexpr std::size_t numpy_unrolled = 8;
inline constexpr std::size_t numpy_blocked_limit = 128;
// numpy.sum's iterator hands the loop this many elements at a time (its
// buffer size); the pairwise sums of those pieces are added one after another.
inline constexpr std::size_t numpy_buffer = 8192;

template <class Unit>
typename Unit::value pairwise_block(std::span<const double> x) {
    using value = typename Unit::value;
    const std::size_t n = x.size();
    if (n < numpy_unrolled) {
        value sum = Unit::from(0.0);
        for (const double element : x) sum = Unit::add(sum, Unit::from(element));
        return sum;
    }
    if (n <= numpy_blocked_limit) {
        std::array<value, numpy_unrolled> r;
        for (std::size_t j = 0; j < numpy_unrolled; ++j) r[j] = Unit::from(x[j]);
        std::size_t i = numpy_unrolled;
        for (; i < n - n % numpy_unrolled; i += numpy_unrolled) {
            for (std::size_t j = 0; j < numpy_unrolled; ++j)
                r[j] = Unit::add(r[j], Unit::from(x[i + j]));
        }
        // Named one by one: the order of the additions is then the same on
        // every compiler, which a trace of them shows.
        const value r01 = Unit::add(r[0], r[1]);
        const value r23 = Unit::add(r[2], r[3]);
        const value r45 = Unit::add(r[4], r[5]);
        const value r67 = Unit::add(r[6], r[7]);
        const value left = Unit::add(r01, r23);
        const value right = Unit::add(r45, r67);
        value sum = Unit::add(left, right);
        for (; i < n; ++i) sum = Unit::add(sum, Unit::from(x[i]));
        return sum;
    }
    std::size_t half = n / 2;
    half -= half % numpy_unrolled;
    const value left = pairwise_block<Unit>(x.first(half));
    const value right = pairwise_block<Unit>(x.subspan(half));
    return Unit::add(left, right);
}

// Each method below is a running state that takes the values a piece at a
// time, so that a stream of them needs no more memory than its state; the
// result does not depend on where the pieces are cut.

// NumPy's reductions take the array a buffer of its iterator at a time
// (numpy_buffer elements), sum each by `Block`, and add each buffer's sum to
// the output, which starts from +0: so an all -0 array sums to +0 as it
// does there. Where we differ: NumPy cuts its pieces where its iterator's
// buffers end, which is every numpy_buffer elements for the contiguous
// arrays modelled here and elsewhere for strided or converted ones.
template <class Unit, class Block>
class buffered_state {
public:
    explicit buffered_state(Block block = {}) : block_(block) {}
    void add(std::span<const double> x) {
        while (!x.empty()) {
            if (held_.empty() && x.size() >= numpy_buffer) {
                sum_ = Unit::add(sum_, block_(x.first(numpy_buffer)));
                x = x.subspan(numpy_buffer);
                continue;
            }
            // A piece that does not fill a buffer waits for the next one.
            const std::size_t taken = std::min(numpy_buffer - held_.size(), x.size());
            held_.insert(held_.end(), x.begin(), x.begin() + static_cast<std::ptrdiff_t>(taken));
            x = x.subspan(taken);
            if (held_.size() == numpy_buffer) {
                sum_ = Unit::add(sum_, block_(held_));
                held_.clear();
            }
        }
    }
    typename Unit::value result() const {
        return held_.empty() ? sum_ : Unit::add(sum_, block_(held_));
    }

private:
    Block block_;
    typename Unit::value sum_ = Unit::from(0.0);
    std::vector<double> held_;
};

template <class Unit>
struct pairwise_blocks {
    typename Unit::value operator()(std::span<const double> x) const {
        return pairwise_block<Unit>(x);
    }
};

// numpy.sum: each buffer summed pairwise.
template <class Unit>
using pairwise_state = buffered_state<Unit, pairwise_blocks<Unit>>;

template <class Unit>
class kahan_and_neumaier_state;

// Kahan's compensated summation: the low part lost by each addition is
// carried into the next element.
template <class Unit>
class kahan_state {
    using value = typename Unit::value;

public:
    void add(std::span<const double> x) {
        value sum = sum_;
        value compensation = compensation_;
        for (const double element : x) step(sum, compensation, element);
        sum_ = sum;
        compensation_ = compensation;
    }
    typename Unit::value result() const { return sum_; }

    static void step(value& sum, value& compensation, double element) {
        const value y = Unit::sub(Unit::from(element), compensation);
        const value t = Unit::add(sum, y);
        compensation = Unit::sub(Unit::sub(t, sum), y);
        sum = t;
    }

private:
    friend class kahan_and_neumaier_state<Unit>;
    value sum_ = Unit::from(0.0);
    value compensation_ = Unit::from(0.0);
};

// Neumaier's variant: the lost part is taken from whichever operand is
// smaller in magnitude, so a large element does not wipe out the correction;
// the corrections are added to the sum once, at the end. This is Python's
// sum of floats from 3.12 on, operation for operation.
template <class Unit>
class neumaier_state {
    using value = typename Unit::value;

public:
    void add(std::span<const double> x) {
        value sum = sum_;
        value correction = correction_;
        for (const double element : x) step(sum, correction, element);
        sum_ = sum;
        correction_ = correction;
    }

    static void step(value& sum, value& correction, double element) {
        const value v = Unit::from(element);
        const value t = Unit::add(sum, v);
        const value lost = std::fabs(sum) >= std::fabs(v) ? Unit::add(Unit::sub(sum, t), v)
                                                          : Unit::add(Unit::sub(v, t), sum);
        correction = Unit::add(correction, lost);
        sum = t;
    }

    // A correction that is not finite comes from a sum that overflowed: it
    // is left out rather than turn that infinity into a NaN, as Python's
    // sum (3.12 on) leaves it out.
    typename Unit::value result() const {
        return std::isfinite(correction_) ? Unit::add(sum_, correction_) : sum_;
    }

private:
    friend class kahan_and_neumaier_state<Unit>;
    value sum_ = Unit::from(0.0);
    value correction_ = Unit::from(0.0);
};

// Both at once, each the same operations as alone: Kahan's chain of four
// dependent operations a step leaves the unit room for Neumaier's.
template <class Unit>
class kahan_and_neumaier_state {
public:
    void add(std::span<const double> x) {
        auto kahan_running = kahan_.sum_;
        auto compensation = kahan_.compensation_;
        auto neumaier_running = neumaier_.sum_;
        auto correction = neumaier_.correction_;
        for (const double element : x) {
            kahan_state<Unit>::step(kahan_running, compensation, element);
            neumaier_state<Unit>::step(neumaier_running, correction, element);
        }
        kahan_.sum_ = kahan_running;
        kahan_.compensation_ = compensation;
        neumaier_.sum_ = neumaier_running;
        neumaier_.correction_ = correction;
    }
    std::array<typename Unit::value, 2> results() const {
        return {kahan_.result(), neumaier_.result()};
    }

private:
    kahan_state<Unit> kahan_;
    neumaier_state<Unit> neumaier_;
};

// K running sums, as a vectorised loop keeps them: element i goes to lane
// i mod K, every lane starting at +0. The lanes are then combined as a
// balanced tree of neighbours: K = 4 gives (s0+s1)+(s2+s3).
template <class Unit>
class lanes_state {
public:
    explicit lanes_state(std::size_t lanes) : lane_(lanes, Unit::from(0.0)) {}
    void add(std::span<const double> x) {
        const std::size_t lanes = lane_.size();
        for (const double element : x) {
            lane_[next_] = Unit::add(lane_[next_], Unit::from(element));
            if (++next_ == lanes) next_ = 0;
        }
    }
    typename Unit::value result() const {
        std::vector<value> lane = lane_;
        for (std::size_t width = lane.size(); width > 1; width /= 2) {
            for (std::size_t j = 0; j < width / 2; ++j)
                lane[j] = Unit::add(lane[2 * j], lane[2 * j + 1]);
        }
        return lane[0];
    }

private:
    using value = typename Unit::value;
    std::vector<value> lane_;
    std::size_t next_ = 0;  // the lane of the next element
};

// One running sum, added to in order.
template <class Unit>
class recursive_state {
public:
    void add(std::span<const double> x) {
        sum_ = std::accumulate(x.begin(), x.end(), sum_, [](value sum, double element) {
            return Unit::add(sum, Unit::from(element));
        });
    }
    typename Unit::value result() const { return sum_; }

private:
    using value = typename Unit::value;
    value sum_ = Unit::from(0.0);
};

template <class State, class... Arguments>
auto sum_of(std::span<const double> x, Arguments... arguments) {
    State state(arguments...);
    state.add(x);
    return state.result();
}

template <class Unit>
typename Unit::value pairwise_sum(std::span<const double> x) {
    return sum_of<pairwise_state<Unit>>(x);
}

template <class Unit>
typename Unit::value kahan_sum(std::span<const double> x) {
    return sum_of<kahan_state<Unit>>(x);
}

template <class Unit>
typename Unit::value neumaier_sum(std::span<const double> x) {
    return sum_of<neumaier_state<Unit>>(x);
}

template <class Unit>
typename Unit::value lanes_sum(std::span<const double> x, std::size_t lanes) {
    return sum_of<lanes_state<Unit>>(x, lanes);
}

}  // namespace probe
