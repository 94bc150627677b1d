// Writes kernel test vectors computed by the MPFR model, for targets that
// have no MPFR. One case a line:
//   fpu PRECISION ROUNDING EXPECTED COUNT ELEMENT...   (hex bit patterns)
//   xmm ROUNDING EXPECTED COUNT ELEMENT...
#include <bit>
#include <cinttypes>
#include <cstdio>
#include <vector>

#include "kernel_model.h"
#include "run_generator.h"

namespace {

using model::precision;
using model::rounding;

constexpr rounding roundings[] = {rounding::nearest, rounding::down, rounding::up,
                                  rounding::toward_zero};
// Indexed together with `roundings`, so both arrays must keep the same order and length.
constexpr const char* rounding_names[] = {"nearest", "down", "up", "toward_zero"};
constexpr precision precisions[] = {precision::bits24, precision::bits53, precision::bits64};

constexpr int run_count = 300;
constexpr int max_length = 12;

// Values go out as bit patterns, which keeps the sign of zero and the last bit that decimal text
// could lose.
void print_case(const char* prefix, double expected, const std::vector<double>& run) {
    std::printf("%s %016" PRIx64 " %zu", prefix, std::bit_cast<std::uint64_t>(expected),
                run.size());
    for (const double value : run) std::printf(" %016" PRIx64, std::bit_cast<std::uint64_t>(value));
    std::printf("\n");
}

}  // namespace

int main() {
    std::printf("# Kernel vectors from the MPFR model: 300 runs, every mode of each unit.\n");
    std::printf("# Regenerate with scripts/make-vectors.sh.\n");
    // The seed is a constant so that another execution writes the same vectors.
    model::run_generator generator(20261215);
    // The longest prefix, "fpu 64 toward_zero", takes 18 characters and a terminator.
    char prefix[48];
    for (int r = 0; r < run_count; ++r) {
        const std::vector<double> run = generator.next(max_length);
        // The same run goes through four roundings, each with three x87 widths and one xmm case:
        // 16 lines a run, 4,800 in all. Drawing a new run inside this loop would stop the modes
        // from being comparable.
        for (std::size_t m = 0; m < std::size(roundings); ++m) {
            for (const precision width : precisions) {
                std::snprintf(prefix, sizeof prefix, "fpu %u %s", static_cast<unsigned>(width),
                              rounding_names[m]);
                print_case(prefix, model::sum_fpu(run, width, roundings[m]), run);
            }
            std::snprintf(prefix, sizeof prefix, "xmm %s", rounding_names[m]);
            print_case(prefix, model::sum_xmm(run, roundings[m]), run);
        }
    }
    return 0;
}
