// Expectations as exact binary64 bit patterns.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

namespace bits {

// Copies the bits unchanged, so the sign of a zero and the payload of a NaN can be stated exactly.
inline double to_double(std::uint64_t pattern) { return std::bit_cast<double>(pattern); }
// Comparing patterns is stricter than comparing doubles: it tells +0 from -0 and finds a NaN equal
// to itself.
inline std::uint64_t of(double value) { return std::bit_cast<std::uint64_t>(value); }

inline std::vector<double> run_of(const std::vector<std::uint64_t>& patterns) {
    std::vector<double> run(patterns.size());
    std::transform(patterns.begin(), patterns.end(), run.begin(), to_double);
    return run;
}

inline constexpr std::uint64_t plus_zero = 0x0000000000000000;
inline constexpr std::uint64_t minus_zero = 0x8000000000000000;
inline constexpr std::uint64_t one = 0x3FF0000000000000;
inline constexpr std::uint64_t minus_one = 0xBFF0000000000000;
inline constexpr std::uint64_t two = 0x4000000000000000;
// 1e20 is exact in binary64, and its neighbours lie 16384 away, so adding 1 to it under round to
// nearest changes nothing.
inline constexpr std::uint64_t e20 = 0x4415AF1D78B58C40;
inline constexpr std::uint64_t minus_e20 = 0xC415AF1D78B58C40;
inline constexpr std::uint64_t seventeen = 0x4031000000000000;
inline constexpr std::uint64_t minus_ten = 0xC024000000000000;
inline constexpr std::uint64_t one_thirty = 0x4060400000000000;
// One pattern higher is plus_inf.
inline constexpr std::uint64_t max_finite = 0x7FEFFFFFFFFFFFFF;
inline constexpr std::uint64_t minus_max_finite = 0xFFEFFFFFFFFFFFFF;
// The sum of two of these is 2^1024, just past the finite range, though each alone is well inside
// it.
inline constexpr std::uint64_t two_1023 = 0x7FE0000000000000;
inline constexpr std::uint64_t minus_two_1023 = 0xFFE0000000000000;
// 2^-1022, one pattern above max_subnormal.
inline constexpr std::uint64_t min_normal = 0x0010000000000000;
inline constexpr std::uint64_t max_subnormal = 0x000FFFFFFFFFFFFF;
// 2^-1074, the spacing of all subnormals.
inline constexpr std::uint64_t min_subnormal = 0x0000000000000001;
inline constexpr std::uint64_t minus_min_subnormal = 0x8000000000000001;
inline constexpr std::uint64_t plus_inf = 0x7FF0000000000000;
inline constexpr std::uint64_t minus_inf = 0xFFF0000000000000;
// What an invalid operation returns on x86: sign set, only the quiet bit.
inline constexpr std::uint64_t default_nan = 0xFFF8000000000000;

}  // namespace bits
