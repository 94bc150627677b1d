// A row's measures and the sum's condition, which every format renders as
// they are computed here.
#include "core/measures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace probe;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

double value(const scaled& x) { return std::ldexp(x.d, x.scale); }

// The same double, NaN included.
void expect_same(double expected, double actual, const char* what) {
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(actual)) << what << ": " << actual;
    } else {
        EXPECT_EQ(expected, actual) << what;
    }
}

struct measure_case {
    const char* what;
    double result, bound, exact;
    double error, error_ulp, relative, bound_abs, bound_ulp;
    int precision = binary64_precision;  // of the row's results
};

TEST(Measures, OfARowAgainstTheExactSum) {
    const measure_case cases[] = {
        // 137's ulp is 2^-45: 137 lost is 137 * 2^45 ulps.
        {"all lost", 0, 1, 137, -137, -137 * 0x1p45, -1, 1, 0x1p45},
        {"exact", 137, 0.5, 137, 0, 0, 0, 0.5, 0x1p44},
        // At an exact 0 the ulp is the smallest subnormal's.
        {"cancelled to 0", 0x1p-1000, 0x1p-100, 0, 0x1p-1000, 0x1p74, inf, 0x1p-100, 0x1p974},
        // No bound is meaningful against an infinite or NaN exact sum.
        {"exact infinite", 1, 3, inf, -inf, -inf, nan, nan, nan},
        {"both infinite", inf, 3, inf, 0, 0, 0, nan, nan},
        {"exact NaN", 1, 3, nan, nan, nan, nan, nan, nan},
        // A NaN sum has no error, not an error of 0, whatever the result.
        {"both NaN", nan, 3, nan, nan, nan, nan, nan, nan},
        // A float row counts binary32's ulps: 2^-23 at 1, 2^-149 at 0.
        {"float, one ulp", 1 + 0x1p-23, 0x1p-22, 1, 0x1p-23, 1, 0x1p-23, 0x1p-22, 2,
         binary32_precision},
        {"float, cancelled to 0", 0x1p-149, 0x1p-140, 0, 0x1p-149, 1, inf, 0x1p-140, 0x1p9,
         binary32_precision},
        {"float, below binary32's normals", 0x1p-140, 0, 0x1p-130, 0x1p-140 - 0x1p-130,
         0x1p9 - 0x1p19, (0x1p-140 - 0x1p-130) / 0x1p-130, 0, 0, binary32_precision},
    };
    for (const measure_case& c : cases) {
        SCOPED_TRACE(c.what);
        const measures m = measures_of(c.result, c.bound, c.exact, c.precision);
        expect_same(c.error, value(m.error), "error");
        expect_same(c.error_ulp, value(m.error_ulp), "error in ulps");
        expect_same(c.relative, value(m.relative), "relative");
        expect_same(c.bound_abs, value(m.bound), "bound");
        expect_same(c.bound_ulp, value(m.bound_ulp), "bound in ulps");
    }
}

TEST(Measures, BeyondTheRangeHeldInHalves) {
    // -0x1.8p1023 - 0x1.8p1023 = -0x1.8p1024 is past binary64; its halves are not.
    const measures m = measures_of(-0x1.8p1023, 0, 0x1.8p1023);
    EXPECT_EQ(m.error.d, -0x1.8p1023);
    EXPECT_EQ(m.error.scale, 1);
    EXPECT_EQ(std::ldexp(m.error_ulp.d, m.error_ulp.scale), -0x1.8p53);
    EXPECT_EQ(std::ldexp(m.relative.d, m.relative.scale), -2);
}

TEST(Measures, ConditionAndWhereErrorsReadInUlps) {
    EXPECT_EQ(condition_number(2e20, 137), 2e20 / 137);
    EXPECT_EQ(condition_number(3, -3), 1);
    EXPECT_EQ(condition_number(2, 0), inf);
    EXPECT_EQ(condition_number(inf, inf), inf);
    EXPECT_TRUE(std::isnan(condition_number(inf, nan)));
    EXPECT_TRUE(errors_in_ulps(137));
    EXPECT_FALSE(errors_in_ulps(0));
    EXPECT_FALSE(errors_in_ulps(-inf));
    EXPECT_FALSE(errors_in_ulps(nan));
}

TEST(Measures, InputRounding) {
    // 0.1 + 0.2 as read is 0x1.3333333333334p-2, one ulp above 0.3's nearest.
    const input_rounding moved = input_rounding_of(0.1 + 0.2, 0.3);
    EXPECT_EQ(value(moved.absolute), (0.1 + 0.2) - 0.3);
    EXPECT_EQ(value(moved.ulp), 1);
    EXPECT_EQ(value(moved.relative), ((0.1 + 0.2) - 0.3) / 0.3);
}

}  // namespace
