// The floor for any report on binary input: read a file of binary64 values
// and sum them once with sum_xmm. With --sorted they are first sorted
// ascending as the report sorts them: the floor for a report with the
// sorted orders.
//
//     read_and_sum FILE [--sorted]
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

#include "arith/sum.h"
#include "core/orders.h"

int main(int argc, char** argv) {
    const bool sorted = argc == 3 && std::string_view(argv[2]) == "--sorted";
    if (argc != 2 && !sorted) return 2;
    std::FILE* file = std::fopen(argv[1], "rb");
    if (file == nullptr) return 2;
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
