// The streamed rows are the held ones, bit for bit, wherever the pieces are
// cut: around NumPy's 8192-element pieces, across x87 registers held whole,
// with specials and signed zeros.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

#include "core/analysis.h"
#include "core/configuration.h"
#include "core/running_sum.h"
#include "core/streamed.h"

namespace {

using namespace probe;

// Every configuration of the given order but those that must know the
// count before the first value (the partitioned ones and Eigen's).
std::vector<configuration> given_configurations() {
    const std::vector<configuration> every = every_fixed_configuration();
    std::vector<configuration> given;
    std::copy_if(every.begin(), every.end(), std::back_inserter(given), [](const configuration& c) {
        // Both conditions are needed: a stream meets its values only in arrival order, and can't
        // look ahead to their number.
        return c.order == order_kind::given && !needs_count(c);
    });
    return given;
}

// Comparing bit patterns tells -0.0 from 0.0 and lets a NaN match the same NaN; == on doubles does
// neither.
std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

// Rows are paired by position, so both analyses must come from the same configurations in the same
// order.
void expect_same(const analysis& held, const analysis& streamed, const std::string& what) {
    EXPECT_EQ(streamed.count, held.count) << what;
    EXPECT_EQ(bits(streamed.exact), bits(held.exact)) << what;
    EXPECT_EQ(bits(streamed.magnitudes), bits(held.magnitudes)) << what;
    // An assertion, as the loop below indexes both vectors by the held size. It leaves only this
    // function; the calling test goes on to its next case.
    ASSERT_EQ(streamed.rows.size(), held.rows.size()) << what;
    for (std::size_t j = 0; j < held.rows.size(); ++j) {
        EXPECT_EQ(bits(streamed.rows[j].result), bits(held.rows[j].result))
            << what << " " << name_of(held.rows[j].config);
        EXPECT_EQ(bits(streamed.rows[j].bound), bits(held.rows[j].bound)) << what;
        EXPECT_EQ(streamed.rows[j].past_bound, held.rows[j].past_bound) << what;
    }
}

// The piece must be at least 1, or the loop would never advance. The last piece may be short: 8193
// values in pieces of 8192 arrive as 8192 and then 1.
analysis streamed_in_pieces(const std::vector<double>& values,
                            const std::vector<configuration>& configs, std::size_t piece) {
    streamed_analysis s(configs);
    for (std::size_t i = 0; i < values.size(); i += piece)
        s.add(std::span(values).subspan(i, std::min(piece, values.size() - i)));
    return s.finish();
}

TEST(Streamed, SameAsHeldAroundNumpysPieces) {
    const auto configs = given_configurations();
    std::mt19937_64 rng(11);
    std::normal_distribution<double> normal;
    // Magnitudes spread over some 80 binary exponents make the additions round, so a value added
    // in another grouping is likely to change the result's bits.
    std::uniform_int_distribution<int> exponent(-40, 40);
    // One below, at and one above a whole piece, then two pieces with and without a value left
    // over; 40000 is four pieces and 7232 values.
    for (const std::size_t n : {1u, 7u, 8191u, 8192u, 8193u, 16384u, 16385u, 40000u}) {
        std::vector<double> values(n);
        std::generate(values.begin(), values.end(),
                      [&] { return std::ldexp(normal(rng), exponent(rng)); });
        const analysis held = analyse(values, configs);
        // Pieces of 1000 cut across NumPy's: the ninth holds values 8000 to 8999, on both sides of
        // 8192. 65536 exceeds every count here, so all arrives at once.
        for (const std::size_t piece : {1u, 1000u, 8192u, 65536u}) {
            if (piece == 1 && n > 20000) continue;
            expect_same(held, streamed_in_pieces(values, configs, piece),
                        std::to_string(n) + " values in pieces of " + std::to_string(piece));
        }
    }
}

TEST(Streamed, SameAsHeldOnSpecialsAndZeros) {
    const auto configs = given_configurations();
    const double inf = std::numeric_limits<double>::infinity();
    // Among these, 1e308 + 1e308 overflows binary64 but not a wide x87 register, the two NaNs
    // differ in sign, and inf - inf makes a new NaN.
    const std::vector<std::vector<double>> sets = {
        {1e20, 17, -10, 130, -1e20},
        {-0.0, -0.0, -0.0},
        {-0.0, 0.0},
        {4.9e-324, -1e-310, 2.5e-308, -4.9e-324},
        {1e308, 1e308, -1e308},
        {1, std::nan(""), 2, -std::nan("")},
        {inf, 1, -inf},
        {-inf, 5},
    };
    for (const auto& values : sets) {
        const analysis held = analyse(values, configs);
        for (const std::size_t piece : {1u, 2u, 100u})
            expect_same(
                held, streamed_in_pieces(values, configs, piece),
                std::to_string(values.size()) + " specials, pieces of " + std::to_string(piece));
    }
}

TEST(Streamed, OnlyGivenOrdersStream) {
    EXPECT_TRUE(keeps_given_order(given_configurations()));
    EXPECT_FALSE(keeps_given_order(default_configurations()));
    // A sum split among threads cuts its chunks by the count: the values are held.
    EXPECT_FALSE(keeps_given_order({*parse_configuration("given/xmm/openmp:4").config}));
    // A name that starts with "given" is not enough: Eigen's sum needs the count too.
    EXPECT_FALSE(keeps_given_order({*parse_configuration("given/xmm/eigen-avx:2").config}));
}

}  // namespace
