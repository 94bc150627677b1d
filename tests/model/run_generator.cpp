/*
 * Builds runs of doubles from one seeded 64-bit engine, cycling through six kinds of numeric
 * trouble. `next` takes the kind from a turn counter, draws a length, then fills the run element
 * by element through the private helpers, sometimes looking back at values already placed. The
 * draws share the engine, so a run depends on the seed and on the calls before it; adding or
 * moving a draw changes the runs that follow.
 */
#include "run_generator.h"

#include <bit>
#include <cmath>
#include <limits>

namespace model {
namespace {

constexpr std::uint64_t sign_bit = 0x8000000000000000;
constexpr std::uint64_t max_finite_bits = 0x7FEFFFFFFFFFFFFF;

}  // namespace

// `kind` indexes the table directly, so it must be 0 to 5, in the order of the cases in `next`.
std::string_view run_generator::kind_name(int kind) {
    constexpr std::string_view names[kind_count] = {"uniform bits", "cancellation",
                                                    "ties",         "subnormal boundary",
                                                    "top of range", "mixed scales"};
    return names[kind];
}

double run_generator::any_finite() {
    // Infinities and NaNs fill one of the 2,048 exponent codes, so a retry is rare.
    for (;;) {
        const double value = std::bit_cast<double>(random_());
        if (std::isfinite(value)) return value;
    }
}

double run_generator::with_exponent(int exponent) {
    // The shift keeps 53 random bits, which convert to double exactly.
    const double significand = 1.0 + std::ldexp(static_cast<double>(random_() >> 11), -53);
    const double value = std::ldexp(significand, exponent);
    return (random_() & 1) != 0 ? -value : value;
}

double run_generator::near_max() {
    // A few units below the largest finite value, or a power of two near it.
    const std::uint64_t below = random_() % 4096;
    // One draw in four gives 2^1023, 2^1022 or 2^1021; the others step down up to 4,095 neighbours
    // from the largest finite value.
    double value = (random_() & 3) == 0 ? std::ldexp(1.0, 1023 - static_cast<int>(random_() % 3))
                                        : std::bit_cast<double>(max_finite_bits - below);
    return (random_() & 1) != 0 ? -value : value;
}

double run_generator::tiny() {
    // Subnormals and normals just above 2^-1022, with either sign.
    const std::uint64_t magnitude =
        (random_() & 1) != 0 ? random_() % 0x0020000000000000 : random_() % 64;
    // The wide draw stops below 2^-1021, so half its patterns are subnormal and half normal. The
    // narrow one gives 0 to 63 times 2^-1074, zero included.
    return std::bit_cast<double>(magnitude | (random_() & sign_bit));
}

double run_generator::tie_partner(double value) {
    // Half a unit in the last place of `value` at 24, 53 or 64 bits, times an
    // odd factor: the sum falls exactly between two neighbours.
    constexpr int widths[] = {24, 53, 64};
    const int width = widths[random_() % 3];
    int exponent = 0;
    // `frexp` puts the significand in [1/2, 1), so half a unit at width p is 2^(exponent - p - 1):
    // for 1.0 the exponent is 1, and 53 bits give 2^-53.
    std::frexp(value, &exponent);
    const double odd = static_cast<double>(2 * (random_() % 4) + 1);
    const double partner = std::ldexp(odd, exponent - width - 1);
    return (random_() & 1) != 0 ? -partner : partner;
}

std::vector<double> run_generator::next(int max_length) {
    const int kind = turn_;
    turn_ = (turn_ + 1) % kind_count;
    const auto length = static_cast<int>(1 + random_() % static_cast<std::uint64_t>(max_length));
    std::vector<double> run;
    run.reserve(static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i) {
        double value = 0;
        switch (kind) {
            case 0:
                value = any_finite();
                break;
            case 1: {
                // Large values that cancel, with small ones among them.
                const int scale = static_cast<int>(random_() % 200) - 100;
                // The test on `i` comes first because an empty run has nothing to negate and would
                // make the modulus zero.
                if (i > 0 && (random_() & 1) != 0) {
                    value = -run[random_() % run.size()];
                } else {
                    value = with_exponent((random_() & 1) != 0 ? scale : scale - 60);
                }
                break;
            }
            case 2:
                // Partners are tied to the first element, not to the running sum, so that element
                // must come from `with_exponent`.
                value = i == 0 || (random_() & 3) == 0
                            ? with_exponent(static_cast<int>(random_() % 40) - 20)
                            : tie_partner(run[0]);
                break;
            case 3:
                value = (random_() & 3) == 0
                            ? with_exponent(-1022 + static_cast<int>(random_() % 4))
                            : tiny();
                break;
            case 4:
                value = (random_() & 3) == 0
                            ? with_exponent(static_cast<int>(random_() % 2046) - 1022)
                            : near_max();
                break;
            default:
                value = with_exponent(static_cast<int>(random_() % 2046) - 1022);
                break;
        }
        run.push_back(value);
    }
    return run;
}

}  // namespace model
