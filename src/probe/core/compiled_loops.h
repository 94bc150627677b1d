// The plain loop `double s = 0; for (...) s += x[i];` as GCC and Clang
// vectorise it at -O3 -ffast-math, one row per compiler and target, each
// modelled addition for addition from the assembly the compiler emits.
//
// Read from Debian 12's GCC 12.2.0 and Clang 14.0.6 on x86-64, default
// tuning (-mtune=generic), for a loop over a double array; the rows hold for
// those versions and flags. Other versions, -march=native's tuning, or a loop
// over floats may unroll and combine differently; lanes:K stays for those.
//
// Every addition is binary64, rounded under MXCSR: -ffast-math links
// start-up code that sets flush-to-zero, which the xmm-ftz unit runs with.
// An addition's first operand is the one whose NaN comes through when both
// are NaNs, as SSE's add passes on its first source's.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>
#include <numeric>
#include <span>
#include <string_view>
#include <vector>

namespace probe {

enum class compiled_loop {
    gcc_sse2,
    gcc_avx2,
    gcc_avx512,
    clang_sse2,
    clang_sse2_aligned,
    clang_avx2,
    clang_avx512
};

// How a compiler's loop holds and combines its partial sums.
struct loop_facts {
    compiled_loop kind;
    std::string_view name;   // the method's name
    std::string_view flags;  // what a person passes to get it
    bool gcc;
    unsigned lanes;      // binary64 lanes in a register: 2, 4 or 8
    unsigned registers;  // vector accumulators
    bool reassociated;   // Clang's SSE2 body, shortened (below)
};

inline constexpr loop_facts loop_table[] = {
    {compiled_loop::gcc_sse2, "gcc-sse2", "gcc -O3 -ffast-math", true, 2, 1, false},
    {compiled_loop::gcc_avx2, "gcc-avx2", "gcc -O3 -ffast-math -mavx2", true, 4, 1, false},
    {compiled_loop::gcc_avx512, "gcc-avx512", "gcc -O3 -ffast-math -mavx512f", true, 8, 1, false},
    {compiled_loop::clang_sse2, "clang-sse2", "clang -O3 -ffast-math", false, 2, 2, true},
    {compiled_loop::clang_sse2_aligned, "clang-sse2-aligned",
     "clang -O3 -ffast-math, the loop over a global or static array", false, 2, 2, false},
    {compiled_loop::clang_avx2, "clang-avx2", "clang -O3 -ffast-math -mavx2", false, 4, 4, false},
    {compiled_loop::clang_avx512, "clang-avx512", "clang -O3 -ffast-math -mavx512f", false, 8, 4,
     false},
};

constexpr const loop_facts& facts_of(compiled_loop loop) {
    const auto* found =
        std::find_if(std::begin(loop_table), std::end(loop_table),
                     [loop](const loop_facts& facts) { return facts.kind == loop; });
    return found != std::end(loop_table) ? *found : loop_table[0];
}

// The loop's running state over a binary64 unit, taking the values a piece
// at a time. Where the loop's shape depends on how many values there are
// (the elements left after the last full vector), the last of them wait in
// `tail_` until the result is asked for.
//
// GCC keeps one register of `lanes` sums, all from +0; loops over fewer
// values than lanes are plain. At the end it folds the register in halves,
// the upper half first, (hi + lo), and adds the elements left one by one.
// With 8 lanes it first vectorises the leftovers once more with half a
// register: when at least 4 are left, the halves are added (lo + hi), the
// next 4 elements added to them, and that folds as above.
//
// Clang keeps `registers` accumulators, each of `lanes` sums, over steps of
// registers * lanes elements; loops over fewer values are plain. With four
// registers A B C D the end is (A + C) + (B + D) lane by lane, folded in
// halves, the lower half first (lo + hi); the leftovers follow one by one.
// At SSE2 width there are two, A and B, and the end is C = A + B, then
// C[1] + C[0], then the leftovers. Where the loads are separate
// instructions (SSE2 has no unaligned memory operand: a loop given a
// pointer, a std::vector, std::accumulate) Clang unrolls four steps and,
// allowed to reassociate, shortens the chain: in each 16 elements lane j of
// A becomes x[12+j] + ((x[8+j] + x[4+j]) + (x[j] + A)) and of B
// x[14+j] + ((x[10+j] + x[6+j]) + (x[2+j] + B)); the steps left after the
// last 16 elements add plainly, A + x[j] and B + x[2+j]. Over an array
// whose alignment it knows (a global or static one) every step is plain.
template <class Unit>
class compiled_loop_state {
    using value_t = typename Unit::value;

public:
    explicit compiled_loop_state(compiled_loop loop)
        : facts_(facts_of(loop)), sums_(facts_.registers * facts_.lanes, Unit::from(0.0)) {}

    void add(std::span<const double> x) {
        const std::size_t block = block_size();
        for (const double element : x) {
            tail_.push_back(element);
            if (tail_.size() == block) {
                add_block(tail_);
                tail_.clear();
                ++blocks_;
            }
        }
    }

    value_t result() const {
        if (facts_.gcc) return gcc_result();
        return clang_result();
    }

private:
    // The elements one step of the loop body takes.
    std::size_t block_size() const {
        const std::size_t step = std::size_t{facts_.registers} * facts_.lanes;
        return facts_.reassociated ? 4 * step : step;
    }

    void add_block(std::span<const double> x) {
        const std::size_t w = facts_.lanes;
        if (!facts_.reassociated) {
            for (std::size_t i = 0; i < x.size(); ++i)
                sums_[i] = Unit::add(sums_[i], Unit::from(x[i]));
            return;
        }
        // sums_ holds A then B, two lanes each.
        for (std::size_t j = 0; j < w; ++j) {
            for (std::size_t r = 0; r < 2; ++r) {
                const std::size_t k = 2 * r + j;  // this lane's element in each step of four
                value_t& s = sums_[r * w + j];
                const value_t first = Unit::add(Unit::from(x[k]), s);
                const value_t pair = Unit::add(Unit::from(x[8 + k]), Unit::from(x[4 + k]));
                const value_t inner = Unit::add(pair, first);
                s = Unit::add(Unit::from(x[12 + k]), inner);
            }
        }
    }

    // Adds the elements one by one to `sum`.
    static value_t plainly(value_t sum, std::span<const double> x) {
        return std::accumulate(x.begin(), x.end(), sum, [](value_t s, double element) {
            return Unit::add(s, Unit::from(element));
        });
    }

    // Folds lanes in halves until one is left.
    static value_t fold(std::vector<value_t> v, bool upper_first) {
        for (std::size_t half = v.size() / 2; half >= 1; half /= 2) {
            for (std::size_t j = 0; j < half; ++j)
                v[j] = upper_first ? Unit::add(v[j + half], v[j]) : Unit::add(v[j], v[j + half]);
        }
        return v[0];
    }

    value_t gcc_result() const {
        const std::size_t w = facts_.lanes;
        const std::span<const double> left(tail_);
        const bool half_vector = w >= 8 && left.size() >= w / 2;
        if (!half_vector) {
            if (blocks_ == 0) return plainly(Unit::from(0.0), left);
            return plainly(fold(sums_, true), left);
        }
        std::vector<value_t> half(w / 2, Unit::from(0.0));
        for (std::size_t j = 0; j < w / 2; ++j) {
            if (blocks_ != 0) half[j] = Unit::add(sums_[j], sums_[j + w / 2]);
            half[j] = Unit::add(half[j], Unit::from(left[j]));
        }
        return plainly(fold(half, true), left.subspan(w / 2));
    }

    value_t clang_result() const {
        const std::size_t w = facts_.lanes;
        std::span<const double> left(tail_);
        if (facts_.registers == 2) {
            const std::size_t step = 2 * w;
            if (blocks_ == 0 && left.size() < step) return plainly(Unit::from(0.0), left);
            std::vector<value_t> a(sums_.begin(), sums_.begin() + static_cast<std::ptrdiff_t>(w));
            std::vector<value_t> b(sums_.begin() + static_cast<std::ptrdiff_t>(w), sums_.end());
            for (; left.size() >= step; left = left.subspan(step)) {
                for (std::size_t j = 0; j < w; ++j) {
                    a[j] = Unit::add(a[j], Unit::from(left[j]));
                    b[j] = Unit::add(b[j], Unit::from(left[w + j]));
                }
            }
            for (std::size_t j = 0; j < w; ++j) a[j] = Unit::add(a[j], b[j]);
            return plainly(fold(a, true), left);
        }
        if (blocks_ == 0) return plainly(Unit::from(0.0), left);
        // (A + C) + (B + D), lane by lane.
        std::vector<value_t> e(w);
        for (std::size_t j = 0; j < w; ++j) {
            const value_t bd = Unit::add(sums_[w + j], sums_[3 * w + j]);
            const value_t ac = Unit::add(sums_[j], sums_[2 * w + j]);
            e[j] = Unit::add(ac, bd);
        }
        return plainly(fold(e, false), left);
    }

    const loop_facts& facts_;
    std::vector<value_t> sums_;  // register r's lane j at r * lanes + j
    std::vector<double> tail_;   // the elements after the last whole block
    std::size_t blocks_ = 0;
};

}  // namespace probe
