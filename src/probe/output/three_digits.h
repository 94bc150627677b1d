// Three significant digits of a binary64 as printf's "%.3g" writes them,
// without the C library's general formatting, which took a fifth of a
// trace's time: each step writes two such errors.
#pragma once

#include <string>

namespace probe {

// Appends x as "%.3g" would, where binary64 arithmetic can tell how its
// three digits round; false, with nothing appended, where it cannot (a
// value within a hair of a tie, or one whose decimal exponent lies past
// +-290), for the caller to write it another way. x is finite.
bool append_three_digits(std::string& out, double x);

}  // namespace probe
