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
//
// The next steps of both merges, as many as `smallest` holds and neither
// run ends within, into `smallest` and `largest`, and the four orders'
// sums: ascending's read at `up`, descending's at `down` downwards, and the
// merged orders'. The x87 sums of the orders are in st(0) up in the orders'
// order throughout, kept whole in `x87` between runs; each order's sums
// are in x87[k] and xmm[k].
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
    // clang-format off
    asm volatile("fldt 48(%[sums])\n\t"
        "fldt 32(%[sums])\n\t"
        "fldt 16(%[sums])\n\t"
        "fldt (%[sums])\n"                  // st(k) = the sum of order k
        "1:\n\t"
        "mov (%[an]), %[n]\n\t"            // smallest first
        "mov (%[ap]), %[p]\n\t"
        "mov %[p], %[t]\n\t"
        "sub %[n], %[t]\n\t"
        "sar $63, %[t]\n\t"                // -1 where |n| <= |p|, as SF: the negative
        "cmovns %[p], %[n]\n\t"
        "lea (%[an],%[t],8), %[an]\n\t"
        "lea 8(%[ap],%[t],8), %[ap]\n\t"
        "mov %[n], (%[small],%[at],8)\n\t"
        "mov (%[bn]), %[n]\n\t"            // largest first
        "mov (%[bp]), %[p]\n\t"
        "mov %[p], %[t]\n\t"
        "sub %[n], %[t]\n\t"
        "sar $63, %[t]\n\t"                // -1 where |n| <= |p|, as SF: the positive
        "cmovs %[p], %[n]\n\t"
        "lea (%[bp],%[t],8), %[bp]\n\t"
        "lea 8(%[bn],%[t],8), %[bn]\n\t"
        "mov %[n], (%[large],%[at],8)\n\t"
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
    smallest_first.stepped(count, static_cast<std::size_t>(smallest_first.next_negative() - an));
    largest_first.stepped(count, static_cast<std::size_t>(bn - largest_first.next_negative()));
    xmm[0] = x0;
    xmm[1] = x1;
    xmm[2] = x2;
    xmm[3] = x3;
}

// One merge's steps, as above, with the next three of each run held in
// registers (n0 to n2, p0 to p2) and loaded three ahead: a step then waits
// on the one before it only through a subtraction, a shift and a move of a
// register, some three times fewer cycles than through a load. There are
// registers for one such merge in a loop, with two sums: at `end`, the
// order read beside it (ascending upwards, or descending downwards), and
// the merged order; the x87 sums in st(0) and st(1).
// clang-format off
#define SUMPROBE_LOOKAHEAD_RUN(TAKE_NEGATIVE, TAKE_POSITIVE, NEXT_NEGATIVE, NEXT_POSITIVE,    \
                               NEXT_END)                                                      \
    "fldt 16(%[sums])\n\t"                                                                    \
    "fldt (%[sums])\n"                                                                        \
    "1:\n\t"                                                                                  \
    "mov %[p0], %[t]\n\t"                                                                     \
    "sub %[n0], %[t]\n\t"                                                                     \
    "sar $63, %[t]\n\t"                      /* -1 where |n| <= |p|, as SF */                  \
    "mov %[p0], %[v]\n\t"                                                                     \
    "cmov" TAKE_NEGATIVE " %[n0], %[v]\n\t"  /* the value taken */                            \
    "cmov" TAKE_NEGATIVE " %[n1], %[n0]\n\t" /* the held negatives move along one */          \
    "cmov" TAKE_NEGATIVE " %[n2], %[n1]\n\t"                                                  \
    "cmov" TAKE_NEGATIVE " (%[an]), %[n2]\n\t"                                                \
    "cmov" TAKE_POSITIVE " %[p1], %[p0]\n\t" /* or the held positives */                      \
    "cmov" TAKE_POSITIVE " %[p2], %[p1]\n\t"                                                  \
    "cmov" TAKE_POSITIVE " (%[ap]), %[p2]\n\t"                                                \
    "lea " NEXT_NEGATIVE "\n\t"                                                               \
    "lea " NEXT_POSITIVE "\n\t"                                                               \
    "mov %[v], (%[merged],%[at],8)\n\t"                                                       \
    "faddl (%[end])\n\t"                     /* each rounded once, to the precision control */ \
    "fxch %%st(1)\n\t"                                                                        \
    "faddl (%[merged],%[at],8)\n\t"                                                           \
    "fxch %%st(1)\n\t"                                                                        \
    "addsd (%[end]), %[x0]\n\t"              /* each rounded to binary64 under MXCSR */        \
    "addsd (%[merged],%[at],8), %[x1]\n\t"                                                    \
    "add $" NEXT_END ", %[end]\n\t"                                                           \
    "add $1, %[at]\n\t"                                                                       \
    "jnz 1b\n\t"                                                                              \
    "fstpt (%[sums])\n\t"                    /* the registers whole; pops */                  \
    "fstpt 16(%[sums])"

#define SUMPROBE_LOOKAHEAD_OPERANDS                                                            \
    : [n0] "+r"(n0), [n1] "+r"(n1), [n2] "+r"(n2), [p0] "+r"(p0), [p1] "+r"(p1),               \
      [p2] "+r"(p2), [an] "+r"(an), [ap] "+r"(ap), [end] "+r"(end), [at] "+r"(at),             \
      [t] "=&r"(t), [v] "=&r"(v), [x0] "+x"(x0), [x1] "+x"(x1)                                 \
    : [sums] "r"(sums), [merged] "r"(merged_end)                                               \
    : "cc", "memory", "st", "st(1)"
// clang-format on

// As many steps of `merge` as `merged` holds, which leave at least three of
// each run after them; `end` is the other order's first value, sums[0] and
// xmm[0] its sums, sums[1] and xmm[1] the merged order's.
template <bool LargestFirst>
[[gnu::target("sse2")]] void lookahead_run(magnitude_merge& merge, const double* end,
                                           std::span<double> merged, x87::extended sums[2],
                                           double xmm[2]) {
    // Smallest first reads the negatives down and the positives up, largest
    // first the other way: the step from one negative to the next.
    constexpr std::ptrdiff_t along = LargestFirst ? 1 : -1;
    const std::size_t count = merged.size();
    const double* const negative = merge.next_negative();
    const double* const positive = merge.next_positive();
    const auto bits = [](const double* x) { return std::bit_cast<std::uint64_t>(*x); };
    std::uint64_t n0 = bits(negative);
    std::uint64_t n1 = bits(negative + along);
    std::uint64_t n2 = bits(negative + 2 * along);
    std::uint64_t p0 = bits(positive);
    std::uint64_t p1 = bits(positive - along);
    std::uint64_t p2 = bits(positive - 2 * along);
    const double* an = negative + 3 * along;
    const double* ap = positive - 3 * along;
    double* const merged_end = merged.data() + count;
    auto at = -static_cast<std::intptr_t>(count);
    double x0 = xmm[0];
    double x1 = xmm[1];
    std::uint64_t t;
    std::uint64_t v;
    if constexpr (LargestFirst) {
        // clang-format off
        asm volatile(SUMPROBE_LOOKAHEAD_RUN("ns", "s", "8(%[an],%[t],8), %[an]",
                                            "(%[ap],%[t],8), %[ap]", "-8")
            SUMPROBE_LOOKAHEAD_OPERANDS);
        // clang-format on
    } else {
        // clang-format off
        asm volatile(SUMPROBE_LOOKAHEAD_RUN("s", "ns", "(%[an],%[t],8), %[an]",
                                            "8(%[ap],%[t],8), %[ap]", "8")
            SUMPROBE_LOOKAHEAD_OPERANDS);
        // clang-format on
    }
    const auto negatives = static_cast<std::size_t>((an - 3 * along - negative) * along);
    merge.stepped(count, negatives);
    xmm[0] = x0;
    xmm[1] = x1;
}
#undef SUMPROBE_LOOKAHEAD_RUN
#undef SUMPROBE_LOOKAHEAD_OPERANDS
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
#if defined(__x86_64__)
    if (x87_ != nullptr && xmm_ != nullptr) {
        // They set the units' modes until the end of the block.
        // cppcheck-suppress unreadVariable
        const unit_scope x87_mode(*x87_);
        // cppcheck-suppress unreadVariable
        const unit_scope xmm_mode(*xmm_);
        if (summed_ == orders::all) {
            while (filled < n && smallest_first.both_runs_left() != 0 &&
                   largest_first.both_runs_left() != 0) {
                const std::size_t room = std::min(
                    {n - filled, smallest_first.both_runs_left(), largest_first.both_runs_left()});
                merged_run(smallest_first, largest_first, ascending.data() + filled,
                           descending.data() + n - 1 - filled, {smallest + filled, room},
                           {largest + filled, room}, registers_, xmm_sums_);
                filled += room;
            }
        } else {
            const bool rising = summed_ == orders::rising;
            magnitude_merge& merge = rising ? smallest_first : largest_first;
            double* const merged = rising ? smallest : largest;
            const std::size_t k = rising ? 0 : 1;  // the end order; k + 2 the merged one
            x87::extended x87_pair[2] = {registers_[k], registers_[k + 2]};
            double xmm_pair[2] = {xmm_sums_[k], xmm_sums_[k + 2]};
            const std::size_t room =
                std::min(n, merge.both_runs_left() > 3 ? merge.both_runs_left() - 3 : 0);
            if (room != 0) {
                const double* const end = rising ? ascending.data() : descending.data() + n - 1;
                const auto run = rising ? lookahead_run<false> : lookahead_run<true>;
                run(merge, end, {merged, room}, x87_pair, xmm_pair);
                filled = room;
            }
            registers_[k] = x87_pair[0];
            registers_[k + 2] = x87_pair[1];
            xmm_sums_[k] = xmm_pair[0];
            xmm_sums_[k + 2] = xmm_pair[1];
        }
    }
#endif
    // Near a run's end, or off x86-64: merged, then summed.
    if (sums(2) && sums(3)) {
        magnitude_merge::take(smallest_first, smallest + filled, largest_first, largest + filled,
                              n - filled);
    } else if (sums(2)) {
        smallest_first.take(smallest + filled, n - filled);
    } else {
        largest_first.take(largest + filled, n - filled);
    }
    add_merged(ascending, descending, smallest, largest, filled);
}

void sorted_running_sums::add_merged(std::span<const double> ascending,
                                     std::span<const double> descending, const double* smallest,
                                     const double* largest, std::size_t from) {
    const std::size_t n = ascending.size();
    if (from == n) return;
    const auto count = static_cast<std::int32_t>(n - from);  // a piece is short
    // Each order's values from `from`, and the step it is read by.
    const std::array<const double*, 4> first = {
        ascending.data() + from, descending.data() + n - 1 - from, smallest + from, largest + from};
    const std::array<std::int32_t, 4> step = {1, -1, 1, 1};
    // Two orders at a time: each pair summed is ascending's or descending's
    // with its merged order, or the two ends and the two merged orders.
    const auto pairs = summed_ == orders::all
                           ? std::vector<std::array<std::size_t, 2>>{{0, 1}, {2, 3}}
                           : std::vector<std::array<std::size_t, 2>>{
                                 {summed_ == orders::rising ? std::size_t{0} : 1,
                                  summed_ == orders::rising ? std::size_t{2} : 3}};
    for (const auto& [j, k] : pairs) {
        // The kernels read their first order upwards.
        const std::size_t up = step[j] == 1 ? j : k;
        const std::size_t other = up == j ? k : j;
        if (x87_ != nullptr) {
            // It sets the unit's mode until the end of the block.
            // cppcheck-suppress unreadVariable
            const unit_scope mode(*x87_);
            x87::extended two[2] = {registers_[up], registers_[other]};
            x87::add_two_runs(two, first[up], first[other], step[other], count);
            registers_[up] = two[0];
            registers_[other] = two[1];
        }
        if (xmm_ != nullptr) {
            // cppcheck-suppress unreadVariable
            const unit_scope mode(*xmm_);
            double two[2] = {xmm_sums_[up], xmm_sums_[other]};
            xmm::add_two_runs(two, first[up], first[other], step[other], count);
            xmm_sums_[up] = two[0];
            xmm_sums_[other] = two[1];
        }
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
