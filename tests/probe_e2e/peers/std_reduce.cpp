// std::reduce of each array, as libstdc++ runs it without an execution
// policy. Arrays come one after another on standard input, each a count
// (int64) then that many binary64 values; one line of %a each.
#include <cstdint>
#include <cstdio>
#include <numeric>
#include <vector>

int main() {
    std::int64_t count = 0;
    while (std::fread(&count, sizeof count, 1, stdin) == 1) {
        std::vector<double> x(static_cast<std::size_t>(count));
        if (std::fread(x.data(), sizeof(double), x.size(), stdin) != x.size()) return 2;
        std::vector<float> narrow(x.begin(), x.end());
        std::printf("%a %a\n", std::reduce(x.begin(), x.end()),
                    static_cast<double>(std::reduce(narrow.begin(), narrow.end())));
    }
    return (std::ferror(stdout) != 0 || std::fflush(stdout) != 0) ? 1 : 0;
}
