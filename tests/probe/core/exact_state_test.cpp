// A saved exact sum is read back whole, and a damaged one or one of another
// form is refused, never merged into a sum.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/exact_state.h"
#include "core/exact_sum.h"

namespace {

std::string saved(const std::vector<double>& values) {
    probe::exact_accumulator sum(false);
    sum.add(values);
    return probe::save_exact_state(sum.parts());
}

TEST(ExactState, ReadsBackEveryPart) {
    for (const std::vector<double>& values :
         {std::vector<double>{},
          {1e20, 17, -10, 130, -1e20},
          {-0.0, -0.0},
          {1.0, std::nan("7"), -std::numeric_limits<double>::infinity()},
          {std::numeric_limits<double>::infinity(), 0x1p-1074}}) {
        probe::exact_accumulator sum(false);
        sum.add(values);
        std::string why;
        const auto back = probe::load_exact_state(probe::save_exact_state(sum.parts()), why);
        ASSERT_TRUE(back.has_value()) << why;
        EXPECT_EQ(*back, sum.parts());
    }
}

// Every byte flipped, the form's version changed, a byte short or over, and
// bytes that are no saved sum at all.
TEST(ExactState, RefusesWhatItCannotTrust) {
    const std::string good = saved({1e20, 17, -10, 130, -1e20});
    std::string why;
    for (std::size_t i = 0; i < good.size(); ++i) {
        std::string bad = good;
        bad[i] = static_cast<char>(bad[i] ^ 0x10);
        EXPECT_FALSE(probe::load_exact_state(bad, why).has_value()) << "byte " << i;
    }
    const struct {
        std::string bytes;
        std::string why;
    } cases[] = {
        {good.substr(0, good.size() - 1), "is a damaged saved exact sum"},
        {good + '\0', "is a damaged saved exact sum"},
        {"", "is not a saved exact sum"},
        {"1e20,17", "is not a saved exact sum"},
        {good.substr(0, 15) + std::string("\2\0", 2) + good.substr(17),
         "is a saved exact sum of form 2, and this sumprobe reads form 1"},
    };
    for (const auto& c : cases) {
        why.clear();
        EXPECT_FALSE(probe::load_exact_state(c.bytes, why).has_value()) << c.why;
        EXPECT_EQ(why, c.why);
    }
}

}  // namespace
