/*
 * Replays summation one addition at a time in MPFR numbers whose precision and exponent range are
 * set to match the unit being modelled. The sums load the run's doubles into `number` objects,
 * accumulate them and leave through `to_binary64`, which applies overflow and gradual underflow.
 * MPFR keeps its exponent range as global state, so an `exponent_range` must be alive around the
 * operations that depend on it, and its scope decides which range a sum sees. The last two
 * functions encode the same settings as register values.
 */
#include "kernel_model.h"

#include <mpfr.h>

#include <deque>
#include <vector>

namespace model {
namespace {

mpfr_rnd_t to_mpfr(rounding mode) {
    switch (mode) {
        case rounding::nearest:
            return MPFR_RNDN;
        case rounding::down:
            return MPFR_RNDD;
        case rounding::up:
            return MPFR_RNDU;
        case rounding::toward_zero:
            return MPFR_RNDZ;
    }
    return MPFR_RNDN;
}

// MPFR numbers with an exponent range that is set for the scope: binary64's
// (subnormals down to 2^-1074, finite below 2^1024) or MPFR's widest.
class exponent_range {
public:
    explicit exponent_range(bool binary64) : emin_(mpfr_get_emin()), emax_(mpfr_get_emax()) {
        // MPFR significands lie in [1/2, 1), so its exponents are one above the usual ones:
        // 2^-1074 is 0.5 * 2^-1073, hence -1073.
        mpfr_set_emin(binary64 ? -1073 : mpfr_get_emin_min());
        mpfr_set_emax(binary64 ? 1024 : mpfr_get_emax_max());
    }
    ~exponent_range() {
        mpfr_set_emin(emin_);
        mpfr_set_emax(emax_);
    }
    exponent_range(const exponent_range&) = delete;
    exponent_range& operator=(const exponent_range&) = delete;

private:
    mpfr_exp_t emin_;
    mpfr_exp_t emax_;
};

class number {
public:
    explicit number(mpfr_prec_t bits) { mpfr_init2(value_, bits); }
    ~number() { mpfr_clear(value_); }
    number(const number&) = delete;
    number& operator=(const number&) = delete;
    mpfr_ptr get() { return value_; }

private:
    mpfr_t value_;
};

// Rounds `exact` to binary64 in one step, with gradual underflow: the
// exponent range must be binary64's. `inexact` is the ternary value of the
// rounding that produced `target`.
void to_binary64(mpfr_ptr target, int inexact, mpfr_rnd_t rnd) {
    // The ternary value says on which side of the exact value the first rounding fell.
    // Subnormalizing needs it to break false ties; without it a subnormal result would be rounded
    // twice.
    inexact = mpfr_check_range(target, inexact, rnd);
    mpfr_subnormalize(target, inexact, rnd);
}

}  // namespace

double sum_xmm(std::span<const double> run, rounding mode) {
    const mpfr_rnd_t rnd = to_mpfr(mode);
    const exponent_range range(true);
    number sum(53);
    // An empty run returns this +0. A run of -0.0 alone also gives +0, except when rounding down,
    // where +0 + -0 is -0.
    mpfr_set_zero(sum.get(), +1);
    for (const double element : run) {
        number addend(53);
        mpfr_set_d(addend.get(), element, MPFR_RNDN);  // exact
        to_binary64(sum.get(), mpfr_add(sum.get(), sum.get(), addend.get(), rnd), rnd);
    }
    return mpfr_get_d(sum.get(), rnd);  // exact: already binary64
}

double sum_fpu(std::span<const double> run, precision width, rounding mode) {
    const mpfr_rnd_t rnd = to_mpfr(mode);
    // Sums of binary64 values stay far inside the x87's exponent range, so
    // only the significand width rounds.
    number sum(static_cast<mpfr_prec_t>(width));
    {
        const exponent_range range(false);
        mpfr_set_zero(sum.get(), +1);
        for (const double element : run) {
            number addend(53);
            mpfr_set_d(addend.get(), element, MPFR_RNDN);
            mpfr_add(sum.get(), sum.get(), addend.get(), rnd);
        }
    }
    // Narrowing happens once, after the last addition, so a partial sum that passed 2^1024 and
    // came back is still finite here.
    const exponent_range range(true);
    number result(53);
    to_binary64(result.get(), mpfr_set(result.get(), sum.get(), rnd), rnd);
    return mpfr_get_d(result.get(), rnd);
}

// Double rounding is the point: 1 + (2^-53 + 2^-78) becomes 1 + 2^-53 at 64 bits, then ties to 1,
// while one direct rounding gives 1 + 2^-52.
double sum_fpu_spill(std::span<const double> run) {
    double sum = 0.0;
    for (const double element : run) {
        number wide(64);
        {
            const exponent_range range(false);
            number a(53), b(53);
            mpfr_set_d(a.get(), sum, MPFR_RNDN);
            mpfr_set_d(b.get(), element, MPFR_RNDN);
            mpfr_add(wide.get(), a.get(), b.get(), MPFR_RNDN);
        }
        const exponent_range range(true);
        number stored(53);
        to_binary64(stored.get(), mpfr_set(stored.get(), wide.get(), MPFR_RNDN), MPFR_RNDN);
        sum = mpfr_get_d(stored.get(), MPFR_RNDN);
    }
    return sum;
}

double exact_sum(std::span<const double> run) {
    std::deque<number> numbers;  // MPFR numbers do not move
    // A deque leaves its elements in place while it grows at the end, so these pointers stay valid
    // until `mpfr_sum` reads them.
    std::vector<mpfr_ptr> pointers;
    for (const double element : run) {
        numbers.emplace_back(53);
        mpfr_set_d(numbers.back().get(), element, MPFR_RNDN);
        pointers.push_back(numbers.back().get());
    }
    const exponent_range range(true);
    number sum(53);
    const int inexact = mpfr_sum(sum.get(), pointers.data(), pointers.size(), MPFR_RNDN);
    to_binary64(sum.get(), inexact, MPFR_RNDN);
    return mpfr_get_d(sum.get(), MPFR_RNDN);
}

std::uint16_t x87_control_word(precision width, rounding mode) {
    // Precision control sits in bits 8 and 9, rounding in bits 10 and 11: 53 bits rounding up
    // gives 0x003F | 0x0200 | 0x0800 = 0x0A3F.
    const unsigned field = width == precision::bits24 ? 0u : width == precision::bits53 ? 2u : 3u;
    return static_cast<std::uint16_t>(0x003F | field << 8 | static_cast<unsigned>(mode) << 10);
}

// Rounding control sits in bits 13 and 14 here, so toward_zero gives 0x1F80 | 0x6000 = 0x7F80.
std::uint32_t mxcsr(rounding mode) { return 0x1F80u | static_cast<unsigned>(mode) << 13; }

}  // namespace model
