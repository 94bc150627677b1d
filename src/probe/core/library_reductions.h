// The sums that libraries make of an array, one row per reduction, each
// modelled addition for addition from the library's source and checked
// against the library itself. Every operation is the unit's (xmm::binary64,
// or xmm::binary32 for a float array), in the order written here; the first
// operand of each addition is the one the library's code writes first.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "core/eigen_redux.h"
#include "core/methods.h"

namespace probe {

enum class library_reduction { std_reduce, einsum, java_sum, eigen_sse2, eigen_avx };

struct library_facts {
    library_reduction kind;
    std::string_view name;    // the method's name
    std::string_view call;    // what a person calls to get it
    std::string_view source;  // the library, its version and the file modelled
    bool binary32;            // whether it also sums float arrays (the float units)
    // For Eigen: the bytes of a packet, whose first aligned value (the head,
    // below the packet's count of values) is the method's parameter; else 0.
    unsigned packet_bytes = 0;
};

inline constexpr library_facts library_table[] = {
    {library_reduction::std_reduce, "std-reduce", "std::reduce(first, last) in C++17 and later",
     "libstdc++ 12, <numeric> (std::reduce without an execution policy)", true},
    {library_reduction::einsum, "einsum", "numpy.einsum('i->', a)",
     "NumPy 1.24, numpy/core/src/multiarray/einsum_sumprod.c.src (sum_of_arr), SSE3 baseline",
     true},
    {library_reduction::java_sum, "java-sum",
     "Java's DoubleStream.sum() and Collectors.summingDouble",
     "OpenJDK 17, java/util/stream/Collectors.java (sumWithCompensation, computeFinalSum)", false},
    {library_reduction::eigen_sse2, "eigen-sse2",
     "Eigen's VectorXd::sum() (VectorXf's on float) built for x86-64's SSE2",
     "Eigen 3.4, Eigen/src/Core/Redux.h and arch/SSE/PacketMath.h (predux)", true, 16},
    {library_reduction::eigen_avx, "eigen-avx", "the same built with -mavx",
     "Eigen 3.4, Eigen/src/Core/Redux.h and arch/AVX/PacketMath.h (predux)", true, 32},
};

constexpr const library_facts& facts_of(library_reduction reduction) {
    const auto* found =
        std::find_if(std::begin(library_table), std::end(library_table),
                     [reduction](const library_facts& facts) { return facts.kind == reduction; });
    return found != std::end(library_table) ? *found : library_table[0];
}

// libstdc++'s std::reduce over random-access iterators, init = +0 (the
// value type's {}): each block of four from the start is
// init + ((x0 + x1) + (x2 + x3)); the elements after the last block are
// added to init one by one.
template <class Unit>
class std_reduce_state {
    using value = typename Unit::value;

public:
    void add(std::span<const double> x) {
        for (const double element : x) {
            block_[held_++] = element;
            if (held_ < block_.size()) continue;
            const value v1 = Unit::add(Unit::from(block_[0]), Unit::from(block_[1]));
            const value v2 = Unit::add(Unit::from(block_[2]), Unit::from(block_[3]));
            const value v3 = Unit::add(v1, v2);
            init_ = Unit::add(init_, v3);
            held_ = 0;
        }
    }
    value result() const {
        value sum = init_;
        for (std::size_t i = 0; i < held_; ++i) sum = Unit::add(sum, Unit::from(block_[i]));
        return sum;
    }

private:
    value init_ = Unit::from(0.0);
    std::array<double, 4> block_{};
    std::size_t held_ = 0;
};

// NumPy's einsum('i->', a) of a contiguous array, per buffer of its iterator
// (numpy_buffer elements): one register of `lanes` sums (2 for float64, 4
// for float32: 16 bytes) from +0; each 4 * lanes elements as four vectors
// a0..a3 add ((a0 + a1) + (a2 + a3)) + acc lane by lane; the rest a vector
// at a time, the last one filled with +0, as a + acc; then the lanes are
// summed ((s0 + s1) + (s2 + s3)) by SSE3's horizontal adds, and that is
// added to the output, which starts at +0.
template <class Unit>
typename Unit::value einsum_block(std::span<const double> x, std::size_t lanes) {
    using value = typename Unit::value;
    std::vector<value> acc(lanes, Unit::from(0.0));
    const std::size_t step = 4 * lanes;
    std::size_t i = 0;
    for (; x.size() - i >= step; i += step) {
        for (std::size_t j = 0; j < lanes; ++j) {
            const value a01 = Unit::add(Unit::from(x[i + j]), Unit::from(x[i + lanes + j]));
            const value a23 =
                Unit::add(Unit::from(x[i + 2 * lanes + j]), Unit::from(x[i + 3 * lanes + j]));
            acc[j] = Unit::add(Unit::add(a01, a23), acc[j]);
        }
    }
    for (; i < x.size(); i += lanes) {
        for (std::size_t j = 0; j < lanes; ++j) {
            const double element = i + j < x.size() ? x[i + j] : 0.0;
            acc[j] = Unit::add(Unit::from(element), acc[j]);
        }
    }
    for (std::size_t width = lanes; width > 1; width /= 2) {
        for (std::size_t j = 0; j < width / 2; ++j) acc[j] = Unit::add(acc[2 * j], acc[2 * j + 1]);
    }
    return acc[0];
}

template <class Unit>
struct einsum_blocks {
    std::size_t lanes;
    typename Unit::value operator()(std::span<const double> x) const {
        return einsum_block<Unit>(x, lanes);
    }
};

template <class Unit>
using einsum_state = buffered_state<Unit, einsum_blocks<Unit>>;

// Java's DoubleStream.sum(): Kahan's sum with a plain sum kept beside it;
// the result is sum - compensation, unless that is a NaN while the plain sum
// is infinite (values that overflow one way), when it is the plain sum.
template <class Unit>
class java_sum_state {
    using value = typename Unit::value;

public:
    void add(std::span<const double> x) {
        for (const double element : x) {
            kahan_state<Unit>::step(sum_, compensation_, element);
            simple_ = Unit::add(simple_, Unit::from(element));
        }
    }
    value result() const {
        const value tmp = Unit::sub(sum_, compensation_);
        return std::isnan(tmp) && std::isinf(simple_) ? simple_ : tmp;
    }

private:
    value sum_ = Unit::from(0.0);
    value compensation_ = Unit::from(0.0);
    value simple_ = Unit::from(0.0);
};

// One library's reduction, chosen by its row: `lanes` is the count of the
// unit's values in 16 bytes; Eigen's rows take their head and the count.
template <class Unit>
class library_state {
public:
    library_state(library_reduction reduction, std::size_t lanes, std::size_t head,
                  std::size_t count)
        : state_(of(reduction, lanes, head, count)) {}
    void add(std::span<const double> x) {
        std::visit([x](auto& state) { state.add(x); }, state_);
    }
    typename Unit::value result() const {
        return std::visit([](const auto& state) { return state.result(); }, state_);
    }

private:
    using either = std::variant<std_reduce_state<Unit>, einsum_state<Unit>, java_sum_state<Unit>,
                                eigen_state<Unit>>;

    // Made in place: GCC warns falsely of an emplaced vector's members.
    static either of(library_reduction reduction, std::size_t lanes, std::size_t head,
                     std::size_t count) {
        switch (reduction) {
            case library_reduction::einsum:
                return either(std::in_place_type<einsum_state<Unit>>, einsum_blocks<Unit>{lanes});
            case library_reduction::java_sum:
                return either(std::in_place_type<java_sum_state<Unit>>);
            case library_reduction::eigen_sse2:
            case library_reduction::eigen_avx:
                return either(std::in_place_type<eigen_state<Unit>>,
                              lanes * facts_of(reduction).packet_bytes / 16, head, count);
            case library_reduction::std_reduce:
                break;
        }
        return either(std::in_place_type<std_reduce_state<Unit>>);
    }

    either state_;
};

}  // namespace probe
