#include "output/three_digits.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

namespace probe {
namespace {

constexpr int widest_exponent = 290;
constexpr std::size_t table_size = 2 * widest_exponent + 5;

// 10^k for |k| <= 292, each made from its neighbour by one multiplication
// or division by 10 when the program is compiled: within about |k| / 2
// ulps of the real power, far inside the margin below.
constexpr std::array<double, table_size> powers_of_ten = [] {
    std::array<double, table_size> t{};
    constexpr std::size_t one = widest_exponent + 2;
    t[one] = 1;
    for (std::size_t i = one + 1; i < table_size; ++i) t[i] = t[i - 1] * 10;
    for (std::size_t i = one; i-- > 0;) t[i] = t[i + 1] / 10;
    return t;
}();

double power_of_ten(int k) {
    const int index = k + widest_exponent + 2;
    return powers_of_ten[static_cast<std::size_t>(index)];
}

// How close to a tie, in units of the last of the three digits, a scaled
// value may come and still be rounded here: its computed value is within
// about 1e-10 of the real one.
constexpr double tie_margin = 1e-7;

}  // namespace

bool append_three_digits(std::string& out, double x) {
    const double a = std::fabs(x);
    if (a == 0) {
        out += std::signbit(x) ? "-0" : "0";
        return true;
    }
    // floor(log10 a) is floor(b log10 2) or one more, b the binary exponent:
    // 1262611 / 2^22 is log10 2 closely enough for every binary64 exponent.
    const int b = static_cast<int>((std::bit_cast<std::uint64_t>(a) >> 52)) - 1023;
    int e = (b * 1262611) >> 22;
    if (e < -widest_exponent || e > widest_exponent) return false;  // subnormals too
    double scaled = a * power_of_ten(2 - e);
    if (scaled >= 1000 - tie_margin) {
        ++e;
        scaled = a * power_of_ten(2 - e);
    }
    // Positive and below about 1000: truncation is the floor.
    const auto whole = static_cast<int>(scaled);
    const double fraction = scaled - whole;
    if (std::fabs(fraction - 0.5) < tie_margin) return false;
    int n = whole + (fraction > 0.5 ? 1 : 0);  // 100 to 1000
    if (n >= 1000) {
        n /= 10;
        ++e;
    }
    const char d[3] = {static_cast<char>('0' + n / 100), static_cast<char>('0' + n / 10 % 10),
                       static_cast<char>('0' + n % 10)};
    // The digits that stay once trailing zeros go: 1 to 3.
    const int kept = d[2] != '0' ? 3 : d[1] != '0' ? 2 : 1;
    char text[16];
    char* p = text;
    if (x < 0) *p++ = '-';
    if (e >= -4 && e < 3) {
        // Fixed: the point after digit e + 1, zeros before a small one.
        if (e < 0) {
            *p++ = '0';
            *p++ = '.';
            for (int z = -e - 1; z > 0; --z) *p++ = '0';
            for (int k = 0; k < kept; ++k) *p++ = d[k];
        } else {
            const int ones = e + 1;
            for (int k = 0; k < ones; ++k) *p++ = d[k];
            if (kept > ones) {
                *p++ = '.';
                for (int k = ones; k < kept; ++k) *p++ = d[k];
            }
        }
    } else {
        *p++ = d[0];
        if (kept > 1) {
            *p++ = '.';
            for (int k = 1; k < kept; ++k) *p++ = d[k];
        }
        *p++ = 'e';
        *p++ = e < 0 ? '-' : '+';
        const int magnitude = e < 0 ? -e : e;
        if (magnitude >= 100) *p++ = static_cast<char>('0' + magnitude / 100);
        *p++ = static_cast<char>('0' + magnitude / 10 % 10);
        *p++ = static_cast<char>('0' + magnitude % 10);
    }
    out.append(text, static_cast<std::size_t>(p - text));
    return true;
}

}  // namespace probe
