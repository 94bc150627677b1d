// NumPy arrays read where they lie: every value of an array of any shape,
// strides and memory order, as binary64, a line at a time. Lines of float64
// and float32 are passed as views of the array's memory; integers go
// through a small buffer, where each is checked to be exact.
#pragma once

#include <pybind11/numpy.h>

#include <cstddef>
#include <functional>
#include <span>

#include "api/sumprobe.h"

namespace sumprobe_python {

// One line of values: a view of the array, or the buffer's values.
struct line {
    enum class form { doubles, strided_doubles, strided_floats } kind = form::doubles;
    std::span<const double> doubles;
    sumprobe::strided_values<double> strided_doubles;
    sumprobe::strided_values<float> strided_floats;
};

void add_to(sumprobe::exact_accumulator& sum, const line& values);
// Copies the line's values to `out`, returning the end of what it wrote.
double* copy_to(double* out, const line& values);

// Whether the array's values can be read as binary64: float64, float32,
// integers and bools; for any other dtype a TypeError naming `argument`.
void check_readable(const pybind11::array& a, const char* argument);

// The order in which a block's values are visited: C order (the last index
// fastest), or the order they lie in memory, for sums that do not depend
// on it.
enum class visit_order { c, memory };

// Visits the values of the array's last `trailing` axes, once for each
// index of the others (C order): `start` is called before each such block
// with its index in the output, then `visit` with its lines. Integers that
// binary64 cannot hold exactly raise a ValueError naming `argument`. Runs
// without the GIL: the caller releases it.
void visit_blocks(const pybind11::array& a, std::size_t trailing, visit_order order,
                  const char* argument, const std::function<void(std::size_t)>& start,
                  const std::function<void(const line&)>& visit);

}  // namespace sumprobe_python
