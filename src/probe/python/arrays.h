// NumPy arrays read where they lie: every value of an array of any shape,
// strides and memory order, in C order, as binary64, a piece at a time.
// Contiguous float64 lines are passed as they are; others go through a
// small buffer, so that no array is ever copied whole.
#pragma once

#include <pybind11/numpy.h>

#include <cstddef>
#include <functional>
#include <span>

namespace sumprobe_python {

// Called with the values in C order, a piece at a time.
using piece_visitor = std::function<void(std::span<const double>)>;

// Whether the array's values can be read as binary64: float64, float32,
// integers and bools; for any other dtype a TypeError naming `argument`.
void check_readable(const pybind11::array& a, const char* argument);

// Visits the values of the array's last `trailing` axes, once for each
// index of the others (C order): `start` is called before each such block
// with its index in the output, then `visit` with its values. Integers
// that binary64 cannot hold exactly raise a ValueError naming `argument`.
// Runs without the GIL: the caller releases it.
void visit_blocks(const pybind11::array& a, std::size_t trailing, const char* argument,
                  const std::function<void(std::size_t)>& start, const piece_visitor& visit);

}  // namespace sumprobe_python
