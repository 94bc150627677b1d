// Eigen's sum() of each array: of a VectorXd, which Eigen allocates aligned,
// and of a Map over the same values copied to each offset from a 64-byte
// boundary, whose first aligned element moves with it; then the same over
// floats. Arrays come one after another on standard input, each a count
// (int64) then that many binary64 values; one line of %a each: the vector,
// then the Maps at offsets 0 to 7 elements, for doubles, then for floats.
#include <Eigen/Dense>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

template <class Scalar>
void sums(const std::vector<double>& x) {
    using vector = Eigen::Matrix<Scalar, Eigen::Dynamic, 1>;
    vector v(static_cast<Eigen::Index>(x.size()));
    for (std::size_t i = 0; i < x.size(); ++i)
        v[static_cast<Eigen::Index>(i)] = static_cast<Scalar>(x[i]);
    std::printf(" %a", static_cast<double>(v.sum()));
    auto* buffer =
        static_cast<Scalar*>(std::aligned_alloc(64, (x.size() + 8) * sizeof(Scalar) + 64));
    for (int offset = 0; offset < 8; ++offset) {
        Scalar* data = buffer + offset;
        for (std::size_t i = 0; i < x.size(); ++i) data[i] = v[static_cast<Eigen::Index>(i)];
        const Eigen::Map<const vector> map(data, static_cast<Eigen::Index>(x.size()));
        std::printf(" %a", static_cast<double>(map.sum()));
    }
    std::free(buffer);
}

int main() {
    std::int64_t count = 0;
    while (std::fread(&count, sizeof count, 1, stdin) == 1) {
        std::vector<double> x(static_cast<std::size_t>(count));
        if (std::fread(x.data(), sizeof(double), x.size(), stdin) != x.size()) return 2;
        sums<double>(x);
        sums<float>(x);
        std::printf("\n");
    }
    return (std::ferror(stdout) != 0 || std::fflush(stdout) != 0) ? 1 : 0;
}
