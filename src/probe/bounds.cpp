#include "bounds.h"

#include <algorithm>
#include <cmath>

namespace probe {
namespace {

// gamma_k = k u / (1 - k u): the bound on k roundings of relative size u.
double gamma(double k, double u) {
    const double ku = k * u;
    return ku < 1 ? ku / (1 - ku) : INFINITY;
}

// Each addition's relative rounding and the absolute error that a value's
// own entry into the unit may add (binary32 may round or underflow it).
struct unit_rounding {
    double u;            // relative rounding of one addition
    double final_u;      // the one rounding to binary64 at the end, or 0
    double entry_u;      // relative rounding of each value as it enters
    double entry_floor;  // absolute underflow of each value as it enters
};

unit_rounding rounding_of(unit_kind unit) {
    const double u53 = std::ldexp(1.0, -53);
    const double u64 = std::ldexp(1.0, -64);
    const double u24 = std::ldexp(1.0, -24);
    switch (unit) {
        case unit_kind::xmm:
            return {u53, 0, 0, 0};
        case unit_kind::x87_64:
            return {u64, u53, 0, 0};
        case unit_kind::x87_53:
            return {u53, u53, 0, 0};
        case unit_kind::x87_24:
            return {u24, u53, 0, 0};
        case unit_kind::x87_64_spill:
            return {u64 + u53 + u64 * u53, 0, 0, 0};  // rounded to 64 bits, then to 53
        case unit_kind::binary32:
            return {u24, 0, u24, std::ldexp(1.0, -150)};
    }
    return {u53, 0, 0, 0};
}

}  // namespace

namespace {

std::size_t block_depth(std::size_t count) {
    if (count < 8) return count == 0 ? 0 : count - 1;
    if (count <= 128) return (count / 8 - 1) + 3 + count % 8;
    std::size_t half = count / 2;
    half -= half % 8;
    return std::max(block_depth(half), block_depth(count - half)) + 1;
}

}  // namespace

std::size_t pairwise_depth(std::size_t count) {
    // Pieces of 8192 summed pairwise, then added one after another.
    constexpr std::size_t piece = 8192;
    if (count <= piece) return block_depth(count);
    return block_depth(piece) + (count + piece - 1) / piece - 1;
}

double error_bound(const configuration& config, std::size_t count, double magnitudes,
                   double exact) {
    const unit_rounding r = rounding_of(config.unit);
    const auto n = static_cast<double>(count);
    // Values as the unit holds them: a bound on their sum of magnitudes, and
    // on how far their real sum lies from the real sum of the inputs.
    const double entry_error = r.entry_u * magnitudes + n * r.entry_floor;
    const double held = magnitudes + entry_error;

    double method_error = 0;
    switch (config.method) {
        case method_kind::recursive: {
            // 0 + x is exact, except at 24 bits, where it rounds x.
            const double roundings = config.unit == unit_kind::x87_24 ? n : n - 1;
            method_error = gamma(roundings, r.u) * held;
            break;
        }
        case method_kind::pairwise:
            method_error = gamma(static_cast<double>(pairwise_depth(count) + 1), r.u) * held;
            break;
        case method_kind::lanes: {
            const double per_lane = std::ceil(n / config.lanes);
            method_error = gamma(per_lane - 1 + std::log2(config.lanes), r.u) * held;
            break;
        }
        case method_kind::kahan:
            // 2u, plus the second-order term of the compensation.
            method_error = (2 * r.u + gamma(n, r.u) * gamma(n, r.u) * 4) * held;
            break;
        case method_kind::neumaier:
            // One rounding of the result, plus a second-order term.
            method_error =
                r.u * (std::fabs(exact) + entry_error) + 2 * gamma(n, r.u) * gamma(n, r.u) * held;
            break;
    }
    double bound = entry_error + method_error;
    if (r.final_u != 0) {
        bound += r.final_u * (std::fabs(exact) + bound) + std::ldexp(1.0, -1075);
    }
    // Cover this computation's own roundings.
    return bound * (1 + std::ldexp(1.0, -40));
}

}  // namespace probe
