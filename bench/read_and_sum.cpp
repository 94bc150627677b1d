// The floor for any report on binary input: read a file of binary64 values
// and sum them once with sum_xmm. With --sorted they are first sorted
// ascending as the report sorts them: the floor for a report with the
// sorted orders. With --streamed the file is read in 64 KiB pieces, each
// summed by a plain s += x loop as it comes, in constant memory: what the
// given order's streamed rows are measured against.
//
//     read_and_sum FILE [--sorted | --streamed]
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

#include "arith/sum.h"
#include "core/orders.h"

namespace {

int streamed(std::FILE* file) {
    std::vector<double> piece(std::size_t{1} << 13);  // 64 KiB, the reader's piece
    double sum = 0;
    std::size_t got = 0;
    while ((got = std::fread(piece.data(), sizeof(double), piece.size(), file)) > 0) {
        for (std::size_t i = 0; i < got; ++i) sum += piece[i];
    }
    std::fclose(file);
    std::printf("%.17g\n", sum);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view mode = argc == 3 ? argv[2] : "";
    const bool sorted = mode == "--sorted";
    if (argc != 2 && !sorted && mode != "--streamed") return 2;
    std::FILE* file = std::fopen(argv[1], "rb");
    if (file == nullptr) return 2;
    if (mode == "--streamed") return streamed(file);
    std::fseek(file, 0, SEEK_END);
    const long bytes = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    std::vector<double> values(static_cast<std::size_t>(bytes) / sizeof(double));
    const std::size_t got = std::fread(values.data(), sizeof(double), values.size(), file);
    std::fclose(file);
    if (got != values.size()) return 2;
    if (sorted) probe::arrange_in_place(probe::order_kind::ascending, 0, values);
    std::printf("%.17g\n", sum_xmm(values.data(), static_cast<std::int32_t>(values.size())));
    return 0;
}
