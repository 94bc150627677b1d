#include "core/sorted_running_sums.h"

#include <cstdint>
#include <optional>

#include "arith/xmm_steps.h"
#include "core/unit_scope.h"

namespace probe {
namespace {

#if defined(__x86_64__)
static_assert(sizeof(x87::extended) == 16, "the sums are 16 bytes apart");

// Both merges' steps for the value at `at`: smallest first, whose negatives
// run outwards, down, and positives up; then largest first, whose run
// inwards. Each compares the bits of a negative n with a positive p as
// magnitude_merge does: n - p = |n| + 2^63 - |p| lies in [1, 2^64), so
// p - n, modulo 2^64, has its top bit exactly where |n| <= |p|, and equal
// magnitudes take the negative first. The choice is made without a branch,
// and a step waits on the one before it only through a load, a
// subtraction, a shift and the move of a place.
#define SUMPROBE_MERGE_STEPS                                           \
    "mov (%[an]), %[n]\n\t"                                            \
    "mov (%[ap]), %[p]\n\t"                                            \
    "mov %[p], %[t]\n\t"                                               \
    "sub %[n], %[t]\n\t"                                               \
    "sar $63, %[t]\n\t" /* -1 where |n| <= |p|, as SF: the negative */ \
    "cmovns %[p], %[n]\n\t"                                            \
    "lea (%[an],%[t],8), %[an]\n\t"                                    \
    "lea 8(%[ap],%[t],8), %[ap]\n\t"                                   \
    "mov %[n], (%[small],%[at],8)\n\t"                                 \
    "mov (%[bn]), %[n]\n\t"                                            \
    "mov (%[bp]), %[p]\n\t"                                            \
    "mov %[p], %[t]\n\t"                                               \
    "sub %[n], %[t]\n\t"                                               \
    "sar $63, %[t]\n\t" /* -1 where |n| <= |p|, as SF: the positive */ \
    "cmovs %[p], %[n]\n\t"                                             \
    "lea (%[bp],%[t],8), %[bp]\n\t"                                    \
    "lea 8(%[bn],%[t],8), %[bn]\n\t"                                   \
    "mov %[n], (%[large],%[at],8)\n\t"

// The next steps of both merges, as many as `smallest` holds and neither
// run ends within, into `smallest` and `largest`; with them the magnitude
// orders' sums, and with Ends ascending's (`up`) and descending's (`down`,
// read downwards). The x87 sums of the orders are in st(0) up in the
// orders' order throughout, kept whole in `x87` between runs; each order's
// sums are in x87[k] and xmm[k].
template <bool Ends>
[[gnu::target("sse2")]] void merged_run(magnitude_merge& smallest_first,
                                        magnitude_merge& largest_first, const double* up,
                                        const double* down, std::span<double> smallest,
                                        std::span<double> largest, x87::extended x87[4],
                                        double xmm[4]) {
    double x0 = xmm[0];
    double x1 = xmm[1];
    double x2 = xmm[2];
    double x3 = xmm[3];
    // From -count up to 0, past the pieces' ends.
    const std::size_t count = smallest.size();
    auto at = -static_cast<std::intptr_t>(count);
    up += count;
    double* const small = smallest.data() + count;
    double* const large = largest.data() + count;
    const double* an = smallest_first.next_negative();
    const double* ap = smallest_first.next_positive();
    const double* bn = largest_first.next_negative();
    const double* bp = largest_first.next_positive();
    std::uint64_t n;
    std::uint64_t p;
    std::uint64_t t;
    if constexpr (Ends) {
        // clang-format off
        asm volatile("fldt 48(%[sums])\n\t"
            "fldt 32(%[sums])\n\t"
            "fldt 16(%[sums])\n\t"
            "fldt (%[sums])\n"                  // st(k) = the sum of order k
            "1:\n\t"
            SUMPROBE_MERGE_STEPS
            "faddl (%[up],%[at],8)\n\t"        // each rounded once, to the precision control
            "fxch %%st(1)\n\t"
            "faddl (%[down])\n\t"
            "fxch %%st(1)\n\t"
            "fxch %%st(2)\n\t"
            "faddl (%[small],%[at],8)\n\t"
            "fxch %%st(2)\n\t"
            "fxch %%st(3)\n\t"
            "faddl (%[large],%[at],8)\n\t"
            "fxch %%st(3)\n\t"
            "addsd (%[up],%[at],8), %[x0]\n\t" // each rounded to binary64 under MXCSR
            "addsd (%[down]), %[x1]\n\t"
            "addsd (%[small],%[at],8), %[x2]\n\t"
            "addsd (%[large],%[at],8), %[x3]\n\t"
            "sub $8, %[down]\n\t"
            "add $1, %[at]\n\t"
            "jnz 1b\n\t"
            "fstpt (%[sums])\n\t"              // the registers whole; pops
            "fstpt 16(%[sums])\n\t"
            "fstpt 32(%[sums])\n\t"
            "fstpt 48(%[sums])"
            : [an] "+r"(an), [ap] "+r"(ap), [bn] "+r"(bn), [bp] "+r"(bp), [down] "+r"(down),
              [at] "+r"(at), [x0] "+x"(x0), [x1] "+x"(x1), [x2] "+x"(x2), [x3] "+x"(x3),
              [n] "=&r"(n), [p] "=&r"(p), [t] "=&r"(t)
            : [sums] "r"(x87), [up] "r"(up), [small] "r"(small), [large] "r"(large)
            : "cc", "memory", "st", "st(1)", "st(2)", "st(3)");
        // clang-format on
    } else {
        // clang-format off
        asm volatile("fldt 48(%[sums])\n\t"
            "fldt 32(%[sums])\n"               // st(0) smallest first, st(1) largest
            "1:\n\t"
            SUMPROBE_MERGE_STEPS
            "faddl (%[small],%[at],8)\n\t"
            "fxch %%st(1)\n\t"
            "faddl (%[large],%[at],8)\n\t"
            "fxch %%st(1)\n\t"
            "addsd (%[small],%[at],8), %[x2]\n\t"
            "addsd (%[large],%[at],8), %[x3]\n\t"
            "add $1, %[at]\n\t"
            "jnz 1b\n\t"
            "fstpt 32(%[sums])\n\t"
            "fstpt 48(%[sums])"
            : [an] "+r"(an), [ap] "+r"(ap), [bn] "+r"(bn), [bp] "+r"(bp), [at] "+r"(at),
              [x2] "+x"(x2), [x3] "+x"(x3), [n] "=&r"(n), [p] "=&r"(p), [t] "=&r"(t)
            : [sums] "r"(x87), [small] "r"(small), [large] "r"(large)
            : "cc", "memory", "st", "st(1)");
        // clang-format on
    }
    smallest_first.stepped(count, static_cast<std::size_t>(smallest_first.next_negative() - an));
    largest_first.stepped(count, static_cast<std::size_t>(bn - largest_first.next_negative()));
    xmm[0] = x0;
    xmm[1] = x1;
    xmm[2] = x2;
    xmm[3] = x3;
}
#undef SUMPROBE_MERGE_STEPS
#endif

}  // namespace

sorted_running_sums::sorted_running_sums(const configuration* x87, const configuration* xmm,
                                         orders summed)
    : x87_(x87 != nullptr ? &facts_of(x87->unit) : nullptr),
      xmm_(xmm != nullptr ? &facts_of(xmm->unit) : nullptr),
      summed_(summed) {}

void sorted_running_sums::add(std::span<const double> ascending, std::span<const double> descending,
                              magnitude_merge& smallest_first, double* smallest,
                              magnitude_merge& largest_first, double* largest) {
    const std::size_t n = ascending.size();
    std::size_t filled = 0;
    if (summed_ == orders::ends) return add_merged(ascending, descending, smallest, largest, 0);
#if defined(__x86_64__)
    if (x87_ != nullptr && xmm_ != nullptr) {
        // They set the units' modes until the end of the block.
        // cppcheck-suppress unreadVariable
        const unit_scope x87_mode(*x87_);
        // cppcheck-suppress unreadVariable
        const unit_scope xmm_mode(*xmm_);
        while (filled < n && smallest_first.both_runs_left() != 0 &&
               largest_first.both_runs_left() != 0) {
            const std::size_t room = std::min(
                {n - filled, smallest_first.both_runs_left(), largest_first.both_runs_left()});
            const auto run = summed_ == orders::all ? merged_run<true> : merged_run<false>;
            run(smallest_first, largest_first, ascending.data() + filled,
                descending.data() + n - 1 - filled, {smallest + filled, room},
                {largest + filled, room}, registers_, xmm_sums_);
            filled += room;
        }
    }
#endif
    // Where a run has ended, or off x86-64: merged, then summed.
    magnitude_merge::take(smallest_first, smallest + filled, largest_first, largest + filled,
                          n - filled);
    add_merged(ascending, descending, smallest, largest, filled);
}

void sorted_running_sums::add_merged(std::span<const double> ascending,
                                     std::span<const double> descending, const double* smallest,
                                     const double* largest, std::size_t from) {
    const std::size_t n = ascending.size();
    if (from == n) return;
    const auto count = static_cast<std::int32_t>(n - from);  // a piece is short
    const bool ends = summed_ != orders::magnitudes;
    const bool magnitudes = summed_ != orders::ends;
    const double* const down = descending.data() + n - 1 - from;
    if (x87_ != nullptr) {
        // It sets the unit's mode until the end of the block.
        // cppcheck-suppress unreadVariable
        const unit_scope mode(*x87_);
        if (ends) x87::add_two_runs(registers_, ascending.data() + from, down, -1, count);
        if (magnitudes)
            x87::add_two_runs(registers_ + 2, smallest + from, largest + from, 1, count);
    }
    if (xmm_ != nullptr) {
        // cppcheck-suppress unreadVariable
        const unit_scope mode(*xmm_);
        if (ends) xmm::add_two_runs(xmm_sums_, ascending.data() + from, down, -1, count);
        if (magnitudes) xmm::add_two_runs(xmm_sums_ + 2, smallest + from, largest + from, 1, count);
    }
}

std::array<double, 4> sorted_running_sums::x87_results() const {
    return {x87::to_binary64(registers_[0]), x87::to_binary64(registers_[1]),
            x87::to_binary64(registers_[2]), x87::to_binary64(registers_[3])};
}

std::array<double, 4> sorted_running_sums::xmm_results() const {
    return {xmm_sums_[0], xmm_sums_[1], xmm_sums_[2], xmm_sums_[3]};
}

}  // namespace probe
