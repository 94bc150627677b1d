// How the report writes numbers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace probe {

// The shortest decimal that reads back as x: "137", "1e+20", "-0", "inf",
// "nan".
std::string shortest_decimal(double x);

// C99 hexadecimal with the exact bits: "0x1.12p+7", "-0x0p+0",
// "0x0.0000000000001p-1022"; "inf" and "nan" as above.
std::string hexadecimal(double x);

// The unit in the last place of a finite x as a power of two: 2^ulp_exponent(x).
int ulp_exponent(double x);

// Rows of cells in columns as wide as their widest cell, two blanks apart.
std::string table(const std::vector<std::vector<std::string>>& rows);

// 'text', for messages.
std::string quoted(std::string_view text);

// A number as d * 2^scale, for what may lie past the binary64 range.
struct scaled {
    double d = 0;
    int scale = 0;
};

// result - reference, computed in halves where it could overflow.
scaled difference_of(double result, double reference);

// result - reference in units in the last place of the reference: 0 when
// they agree, infinite when only one is finite, NaN when only one is NaN.
scaled error_in_ulps(double result, double reference);

// x * 2^scale with 3 significant digits, also where that product is beyond
// the binary64 range: "4.8e+15", "0", "-2.5", "1.2e+631".
std::string scaled_to_text(double x, int scale);

}  // namespace probe
