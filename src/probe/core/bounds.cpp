#include "core/bounds.h"

#include <algorithm>
#include <cmath>

#include "core/library_reductions.h"
#include "core/methods.h"
#include "core/openblas_dot.h"

namespace probe {
namespace {

// gamma_k = k u / (1 - k u): the bound on k roundings of relative size u.
double gamma(double k, double u) {
    const double ku = k * u;
    return ku < 1 ? ku / (1 - ku) : INFINITY;
}

// Roundings on the longest path through pairwise_block: the plain loop's
// count - 1, or a running sum's additions, the three levels of the tree that
// joins the eight, and the leftovers added one by one.
std::size_t block_depth(std::size_t count) {
    if (count < numpy_unrolled) return count == 0 ? 0 : count - 1;
    if (count <= numpy_blocked_limit)
        return (count / numpy_unrolled - 1) + 3 + count % numpy_unrolled;
    std::size_t half = count / 2;
    half -= half % numpy_unrolled;
    return std::max(block_depth(half), block_depth(count - half)) + 1;
}

// Kahan's: 2u, plus the second-order term of the compensation.
double kahan_error(double n, const unit_facts& r, double held) {
    return (2 * r.u + gamma(n, r.u) * gamma(n, r.u) * 4) * held;
}

double library_error(library_reduction reduction, std::size_t count, const unit_facts& r,
                     double held, double exact) {
    const auto n = static_cast<double>(count);
    switch (reduction) {
        case library_reduction::std_reduce:
            // Two levels in a block of four, one addition to init a block,
            // and at most three leftovers.
            return gamma(std::floor(n / 4) + 2 + 3, r.u) * held;
        case library_reduction::einsum: {
            // A buffer's lanes (two levels, one addition a step, the tail
            // and the fold), then one addition to the output a buffer.
            const double buffers = std::ceil(n / static_cast<double>(numpy_buffer));
            const double per_lane = static_cast<double>(std::min(count, numpy_buffer)) /
                                    (4 * static_cast<double>(r.sse_lanes()));
            return gamma(std::ceil(per_lane) + 2 + 1 + 2 + buffers, r.u) * held;
        }
        case library_reduction::eigen_sse2:
        case library_reduction::eigen_avx: {
            // A lane's packets in one of two accumulators, their joining, an
            // odd packet, the halving of the lanes, then up to a packet's
            // values before and after, one by one.
            const std::size_t packet = r.sse_lanes() * facts_of(reduction).packet_bytes / 16;
            const auto lanes = static_cast<double>(packet);
            return gamma(std::ceil(n / (2 * lanes)) + 2 + std::log2(lanes) + 2 * lanes, r.u) * held;
        }
        case library_reduction::java_sum: {
            // Kahan's, then the compensation taken off with one rounding.
            const double kahan = kahan_error(n, r, held);
            return kahan + r.u * (std::fabs(exact) + kahan);
        }
    }
    return INFINITY;
}

}  // namespace

std::size_t pairwise_depth(std::size_t count) {
    // Pieces summed pairwise, then added one after another.
    if (count <= numpy_buffer) return block_depth(count);
    return block_depth(numpy_buffer) + (count + numpy_buffer - 1) / numpy_buffer - 1;
}

double error_bound(const configuration& config, std::size_t count, double magnitudes,
                   double exact) {
    const unit_facts& r = facts_of(config.unit);
    const auto n = static_cast<double>(count);
    // Values as the unit holds them: a bound on their sum of magnitudes, and
    // on how far their real sum lies from the real sum of the inputs.
    // (A unit that takes values as they are adds nothing, also where the
    // sum of magnitudes overflows: 0 * inf would make every bound NaN.)
    const double entry_error = r.entry_u == 0 ? 0 : r.entry_u * magnitudes + n * r.entry_floor;
    const double held = magnitudes + entry_error;

    double method_error = 0;
    switch (config.method) {
        case method_kind::recursive: {
            // 0 + x is exact, except on an x87 unit narrower than binary64,
            // where it rounds x.
            const double roundings = r.precision < 53 && r.is_x87() ? n : n - 1;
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
        case method_kind::compiled: {
            // Each lane's additions, the tree that joins the lanes, and the
            // elements left after the last whole step, one by one (at most
            // four steps of Clang's unrolled SSE2 loop).
            const loop_facts& loop = facts_of(config.loop);
            const double sums = loop.registers * loop.lanes;
            const double per_sum = std::ceil(n / sums);
            method_error = gamma(per_sum + std::log2(sums) + 4 * sums + 1, r.u) * held;
            break;
        }
        case method_kind::partitioned: {
            if (config.partition == partition_scheme::java_fork_join) {
                // Each leaf's compensated sum, then each level of joins two
                // compensated additions of sums no larger than their
                // leaves' magnitudes; then the compensation taken off.
                const double levels = std::ceil(std::log2(8.0 * config.threads)) + 1;
                const double compensated =
                    (2 * r.u * levels + gamma(n, r.u) * gamma(n, r.u) * 4) * held;
                method_error = compensated + r.u * (std::fabs(exact) + compensated);
                break;
            }
            if (config.partition == partition_scheme::openblas_dot) {
                // A register lane's additions, the four of the fold, at most
                // 15 after the blocks, and one a thread to the shared sum.
                const double threads = n > dot_threaded_above ? config.threads : 1;
                const double lane = std::ceil(std::ceil(n / threads) / 16);
                method_error = gamma(lane + 4 + 15 + threads, r.u) * held;
                break;
            }
            // A thread's additions, then one a thread to the shared sum.
            const double longest = std::ceil(n / config.threads);
            method_error = gamma(longest + config.threads, r.u) * held;
            break;
        }
        case method_kind::library:
            method_error = library_error(config.library, count, r, held, exact);
            break;
        case method_kind::kahan:
            method_error = kahan_error(n, r, held);
            break;
        case method_kind::neumaier:
            // One rounding of the result, plus a second-order term.
            method_error =
                r.u * (std::fabs(exact) + entry_error) + 2 * gamma(n, r.u) * gamma(n, r.u) * held;
            break;
    }
    double bound = entry_error + method_error;
    if (r.flushes()) {
        // Each value may read as 0, and each operation's result may be
        // flushed: an absolute error below the smallest normal for each. The
        // compensated methods make four operations a value, and one more.
        const bool compensated = config.method == method_kind::kahan ||
                                 config.method == method_kind::neumaier ||
                                 (config.method == method_kind::library &&
                                  config.library == library_reduction::java_sum) ||
                                 (config.method == method_kind::partitioned &&
                                  config.partition == partition_scheme::java_fork_join);
        bound += ((compensated ? 5 : 2) * n + 1) * r.flush_floor;
    }
    if (r.final_u != 0) {
        bound += r.final_u * (std::fabs(exact) + bound) + std::ldexp(1.0, -1075);
    }
    // Cover this computation's own roundings.
    return bound * (1 + std::ldexp(1.0, -40));
}

}  // namespace probe
