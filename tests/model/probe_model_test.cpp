// sumprobe against MPFR: the exact sum against mpfr_sum, the x87 units
// against the model of the kernels, and every configuration's result
// within its error bound.
//
// SUMORDER_DIFFERENTIAL_SEED sets where the generator starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <mpfr.h>

#include "core/analysis.h"
#include "core/configuration.h"
#include "core/evaluate.h"
#include "core/exact_sum.h"
#include "core/permutations.h"
#include "core/trace.h"
#include "kernel_model.h"
#include "output/text.h"
#include "run_generator.h"

namespace {

using probe::order_kind;
using probe::unit_kind;

std::uint64_t seed() {
    const char* text = std::getenv("SUMORDER_DIFFERENTIAL_SEED");
    return text != nullptr ? std::strtoull(text, nullptr, 0) : 20261216;
}

bool same_result(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) ||
           std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// Sets that the run generator does not make: long ones, and ones built to
// overflow on the way or to cancel massively.
std::vector<std::vector<double>> hard_sets(std::mt19937_64& random) {
    std::vector<std::vector<double>> sets;
    std::uniform_real_distribution<double> unit(-1, 1);
    std::uniform_int_distribution<int> exponent(-1074, 1023);
    const double max = std::numeric_limits<double>::max();
    const double infinity = std::numeric_limits<double>::infinity();

    std::vector<double> wide(1'000'000);
    std::generate(wide.begin(), wide.end(),
                  [&] { return std::ldexp(unit(random), exponent(random)); });
    sets.push_back(wide);

    // Every value cancelled by its negation, shuffled, plus a few small ones.
    std::vector<double> cancelling;
    cancelling.reserve(200'005);
    for (int i = 0; i < 100'000; ++i) {
        const double x = std::ldexp(unit(random), exponent(random) / 2 + 400);
        cancelling.push_back(x);
        cancelling.push_back(-x);
    }
    for (int i = 0; i < 5; ++i) cancelling.push_back(std::ldexp(unit(random), -1000));
    std::shuffle(cancelling.begin(), cancelling.end(), random);
    sets.push_back(cancelling);

    // Partial sums far beyond the range that come back into it.
    sets.push_back({max, max, max, -max, -max, -max, 1.0});
    sets.push_back({max, max, -max, 0x1p970});
    sets.push_back({max, 0x1p970, -0x1p-1074});
    std::vector<double> near_max(10'000);
    for (std::size_t i = 0; i < near_max.size(); ++i) {
        near_max[i] = (i % 2 == 0 ? 1 : -1) * max * (0.5 + unit(random) / 4);
    }
    sets.push_back(near_max);

    // Subnormals only, and subnormals against the smallest normal.
    std::vector<double> subnormals(10'000);
    std::generate(subnormals.begin(), subnormals.end(),
                  [&] { return std::ldexp(unit(random), -1030); });
    sets.push_back(subnormals);
    sets.push_back({0x1p-1022, -0x1p-1074, -0x1p-1074, 0x1p-1060});

    // The zero and subnormal buckets wrapped to exactly 0 (4,096 hidden bits
    // of 2^52 make 2^64 in each of a bucket's lanes, which take values in
    // turn), alone and beside other values.
    constexpr std::size_t lanes = probe::exact_accumulator::lanes;
    sets.push_back(std::vector<double>(4096 * lanes, 0.0));
    sets.push_back(std::vector<double>(4096 * lanes, -0.0));
    // Two subnormals of 1.5 * 2^52 with their hidden bits in each lane.
    std::vector<double> zeros_and_two(4094 * lanes, 0.0);
    zeros_and_two.insert(zeros_and_two.end(), 2 * lanes, 0x1p-1023);
    sets.push_back(zeros_and_two);
    std::vector<double> wrapped_beside(4096 * lanes - 3, -0.0);
    wrapped_beside.insert(wrapped_beside.end(), {-0x1p-1023, -0x1p-1023, 1.5});
    std::shuffle(wrapped_beside.begin(), wrapped_beside.end(), random);
    sets.push_back(wrapped_beside);

    // Infinities and NaNs.
    sets.push_back({1.0, infinity, -infinity});
    sets.push_back({1.0, std::nan(""), infinity});
    sets.push_back({-0.0, -0.0, -0.0});
    return sets;
}

TEST(ExactSumPeer, MatchesMpfrSum) {
    std::mt19937_64 random(seed());
    long compared = 0;
    for (const auto& set : hard_sets(random)) {
        EXPECT_TRUE(same_result(probe::exact_sum(set), model::exact_sum(set)))
            << set.size() << " values; ours " << probe::exact_sum(set) << ", MPFR "
            << model::exact_sum(set);
        ++compared;
    }
    model::run_generator runs(seed());
    for (int i = 0; i < 50'000; ++i) {
        const std::vector<double> run = runs.next();
        ASSERT_TRUE(same_result(probe::exact_sum(run), model::exact_sum(run))) << "run " << i;
        ++compared;
    }
    RecordProperty("compared", static_cast<int>(compared));
}

double configured(const char* name, const std::vector<double>& run) {
    return probe::sum_in_unit(*probe::parse_configuration(name).config, run);
}

TEST(X87UnitsPeer, MatchTheKernelModel) {
    model::run_generator runs(seed());
    for (int i = 0; i < 20'000; ++i) {
        const std::vector<double> run = runs.next();
        using model::precision;
        const auto nearest = model::rounding::nearest;
        ASSERT_TRUE(same_result(configured("given/x87-64/recursive", run),
                                model::sum_fpu(run, precision::bits64, nearest)))
            << i;
        ASSERT_TRUE(same_result(configured("given/x87-53/recursive", run),
                                model::sum_fpu(run, precision::bits53, nearest)))
            << i;
        ASSERT_TRUE(same_result(configured("given/x87-24/recursive", run),
                                model::sum_fpu(run, precision::bits24, nearest)))
            << i;
        ASSERT_TRUE(
            same_result(configured("given/x87-64-spill/recursive", run), model::sum_fpu_spill(run)))
            << i;
        ASSERT_TRUE(
            same_result(configured("given/xmm/recursive", run), model::sum_xmm(run, nearest)))
            << i;
    }
}

// Every order, unit and method there is.
std::vector<probe::configuration> every_configuration() {
    std::vector<probe::configuration> all;
    for (const char* order : {"given", "reversed", "ascending", "descending", "abs-ascending",
                              "abs-descending", "shuffled:1"}) {
        for (const char* unit : {"xmm", "float"}) {
            for (const char* method : {"recursive", "pairwise", "kahan", "neumaier", "lanes:2",
                                       "lanes:4", "lanes:8", "lanes:16"}) {
                // cppcheck-suppress useStlAlgorithm
                all.push_back(
                    *probe::parse_configuration(std::string(order) + "/" + unit + "/" + method)
                         .config);
            }
        }
        // The compilers' loops and the libraries' reductions, from their
        // tables, and sums split among a few threads.
        std::vector<std::string> rows = {
            "xmm/openmp:3",       "float/openmp:5",  "xmm/java-parallel:1", "xmm/java-parallel:7",
            "xmm/openblas-dot:3", "xmm/eigen-avx:3", "float/eigen-avx:5"};
        for (const probe::loop_facts& loop : probe::loop_table) {
            // cppcheck-suppress useStlAlgorithm
            rows.push_back("xmm/" + std::string(loop.name));
        }
        for (const probe::library_facts& library : probe::library_table) {
            rows.push_back("xmm/" + std::string(library.name));
            if (library.binary32) rows.push_back("float/" + std::string(library.name));
        }
        for (const std::string& row : rows) {
            // cppcheck-suppress useStlAlgorithm
            all.push_back(*probe::parse_configuration(std::string(order) + "/" + row).config);
        }
        for (const char* unit : {"x87-64", "x87-53", "x87-24", "x87-64-spill"}) {
            // cppcheck-suppress useStlAlgorithm
            all.push_back(
                *probe::parse_configuration(std::string(order) + "/" + unit + "/recursive").config);
        }
    }
    return all;
}

// A bound holds while no partial sum overflows, so the sets stay well inside
// the range of the unit: binary64, or binary32 for float.
bool fits(const std::vector<double>& set, bool binary32) {
    double magnitudes = 0;
    for (const double x : set) magnitudes += std::fabs(x);
    return std::isfinite(magnitudes) && magnitudes < (binary32 ? 0x1p120 : 0x1p1000);
}

// `count` generated runs of up to `length` values, then the hard sets cut to
// at most `longest` values.
std::vector<std::vector<double>> mixed_sets(std::size_t count, int length, std::size_t longest) {
    std::vector<std::vector<double>> sets(count);
    model::run_generator runs(seed());
    for (auto& set : sets) set = runs.next(length);
    std::mt19937_64 random(seed());
    for (auto& set : hard_sets(random)) {
        if (set.size() > longest) set.resize(longest);
        sets.push_back(set);
    }
    return sets;
}

TEST(BoundsPeer, EveryConfigurationWithinItsBound) {
    const auto configs = every_configuration();
    const auto sets = mixed_sets(3'000, 300, 20'000);
    long checked = 0;
    for (const auto& set : sets) {
        if (!fits(set, false)) continue;
        const probe::analysis a = probe::analyse(set, configs);
        for (const probe::row& r : a.rows) {
            if (r.config.unit == probe::unit_kind::binary32 && !fits(set, true)) continue;
            ++checked;
            EXPECT_FALSE(r.past_bound)
                << probe::name_of(r.config) << " on " << set.size() << " values: result "
                << r.result << ", exact " << a.exact << ", bound " << r.bound;
        }
    }
    EXPECT_GT(checked, 100'000);
}

// An MPFR number wide enough for any sum of binary64 values, exactly.
class exact_number {
public:
    exact_number() {
        mpfr_init2(value_, 4400);
        mpfr_set_zero(value_, 1);
    }
    ~exact_number() { mpfr_clear(value_); }
    exact_number(const exact_number&) = delete;
    exact_number& operator=(const exact_number&) = delete;

    void add(double x) { mpfr_add_d(value_, value_, x, MPFR_RNDN); }
    // Adds a number written in C99 hexadecimal; false if it does not read.
    bool add(const std::string& hex) {
        mpfr_t term;
        mpfr_init2(term, 4400);
        char* end = nullptr;
        const int inexact = mpfr_strtofr(term, hex.c_str(), &end, 0, MPFR_RNDN);
        const bool read = end != nullptr && *end == '\0' && inexact == 0;
        mpfr_add(value_, value_, term, MPFR_RNDN);
        mpfr_clear(term);
        return read;
    }
    bool equals(const exact_number& other) const { return mpfr_equal_p(value_, other.value_) != 0; }
    mpfr_srcptr get() const { return value_; }

private:
    mpfr_t value_;
};

// The steps' exact errors and the final rounding's add up to the result
// minus the real sum of the values: nothing is lost or made up.
TEST(TracePeer, ErrorsAddUpToResultMinusTheRealSum) {
    const auto sets = mixed_sets(2'000, 40, 3'000);
    long checked = 0;
    for (const auto& set : sets) {
        for (const unit_kind unit : probe::every_unit) {
            for (const order_kind order : {order_kind::given, order_kind::abs_descending}) {
                probe::tracer t({order, 0, unit, probe::method_kind::recursive, 0}, set);
                exact_number errors;
                bool read = true;
                probe::trace_step step;
                while (t.next(step)) {
                    read = step.has_error && errors.add(probe::hexadecimal(step.error)) && read;
                }
                if (!std::isfinite(t.result())) continue;  // an overflow has no finite error
                if (const auto last = t.last_rounding())
                    read = last->has_error && errors.add(probe::hexadecimal(last->error)) && read;
                ASSERT_TRUE(read) << probe::name_of(t.config());
                exact_number expected;
                expected.add(t.result());
                for (const double x : set) expected.add(-x);
                ASSERT_TRUE(errors.equals(expected))
                    << probe::name_of(t.config()) << " on " << set.size() << " values";
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 10'000);
}

}  // namespace
