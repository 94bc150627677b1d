// Runs of finite binary64 values built to hit the places where rounding
// goes wrong: cancellation, ties, the subnormal boundary, the top of the
// binary64 range.
#pragma once

#include <cstdint>
#include <random>
#include <string_view>
#include <vector>

namespace model {

class run_generator {
public:
    explicit run_generator(std::uint64_t seed) : random_(seed) {}

    // The next run, 1 to `max_length` elements, of kind `kind()`; the kinds
    // take turns.
    std::vector<double> next(int max_length = 64);

    static constexpr int kind_count = 6;
    static std::string_view kind_name(int kind);

private:
    double any_finite();
    double with_exponent(int exponent);  // random significand, 2^exponent scale
    double near_max();
    double tiny();
    double tie_partner(double value);

    std::mt19937_64 random_;
    int turn_ = 0;
};

}  // namespace model
