// Values that test sorting and summing at their edges, and what checks a
// sort of them.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

namespace probe::test_values {

// Many values, beyond a merge's piece and a radix sort's first buckets, with
// every kind of tie and special: signed zeros, infinities, NaNs of both
// signs and several payloads, subnormals, equal magnitudes of both signs.
inline std::vector<double> awkward_values(std::size_t count, std::uint64_t seed) {
    std::vector<double> v;
    for (std::uint64_t s = seed; v.size() < count; ++s) {
        std::uint64_t z = s * 0x9E3779B97F4A7C15;
        z = (z ^ (z >> 29)) * 0xBF58476D1CE4E5B9;
        switch (z % 8) {
            case 0:
                v.push_back(std::bit_cast<double>(z));
                break;  // any pattern, NaNs too
            case 1:
                v.push_back(static_cast<double>(z % 9) - 4);
                break;  // ties and zeros
            case 2:
                v.push_back(std::ldexp(static_cast<double>(z % 1000), -1074));
                break;
            default:
                v.push_back(static_cast<double>(static_cast<std::int64_t>(z >> 11)) * 1e-6);
        }
    }
    const double specials[] = {0.0,          -0.0,          HUGE_VAL,      -HUGE_VAL,
                               std::nan(""), -std::nan(""), std::nan("7"), -std::nan("7")};
    v.insert(v.end(), std::begin(specials), std::end(specials));
    return v;
}

inline std::vector<std::uint64_t> bits_of(const std::vector<double>& v) {
    std::vector<std::uint64_t> bits(v.size());
    std::transform(v.begin(), v.end(), bits.begin(),
                   [](double x) { return std::bit_cast<std::uint64_t>(x); });
    return bits;
}

// The values sorted by a comparison sort on `key`, to check a faster sort.
inline std::vector<double> sorted_by(std::vector<double> v, std::uint64_t (*key)(double)) {
    std::stable_sort(v.begin(), v.end(), [key](double a, double b) { return key(a) < key(b); });
    return v;
}

}  // namespace probe::test_values
