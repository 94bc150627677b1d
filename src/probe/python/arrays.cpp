/*
 * Walks a numpy array and hands its values to a callback as a series of lines, grouped in blocks:
 * one block for each index of the leading axes, holding the values of the trailing ones.
 * visit_blocks picks the element type, visit_typed finds each block's start and the order of its
 * axes, visit_axes descends to the innermost axis, and visit_line passes on a view of the array or
 * a converted copy. That copy lives in one reused buffer, so a callback must be done with a line
 * before it returns. add_to and copy_to take in such lines. visit_blocks does not test the dtype
 * itself: check_readable has to have accepted the array first.
 */
#include "python/arrays.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <string>
#include <type_traits>
#include <vector>

namespace py = pybind11;

namespace sumprobe_python {
namespace {

constexpr std::size_t buffer_values = 1024;  // 8 KiB: stays in the first-level cache

// An integer as binary64, or an error where it has no exact binary64.
template <class T>
double exactly(T v, const char* argument) {
    // Integers of up to 32 bits fit binary64's 53-bit significand, so only 8-byte types need the
    // check below.
    const auto d = static_cast<double>(v);
    if constexpr (sizeof(T) == 8) {
        // 2^63 and 2^64 are where the rounded value leaves the type.
        constexpr double limit = std::is_signed_v<T> ? 0x1p63 : 0x1p64;
        // The range test has to come first: casting back a double outside T's range is undefined,
        // and the largest int64 rounds up to 2^63. Then the round trip finds lost bits: 2^53 + 1
        // becomes 2^53 and is refused. No lower limit is needed, as -2^63 is itself exact.
        if (d >= limit || static_cast<T>(d) != v)
            throw py::value_error(std::string(argument) + ": the integer " + std::to_string(v) +
                                  " has no exact binary64; convert the array with "
                                  "astype(numpy.float64) to sum its rounded values");
    }
    return d;
}

// One line of `n` values `stride` bytes apart.
template <class T>
void visit_line(const char* p, py::ssize_t n, py::ssize_t stride, const char* argument,
                std::vector<double>& buffer, const std::function<void(const line&)>& visit) {
    // The paths that fill doubles leave kind alone, so they rely on a new line having the form
    // doubles.
    line l;
    const auto count = static_cast<std::size_t>(n);
    // A float view whose elements are whole elements apart (an unaligned
    // record's field is not) is passed as it is.
    if constexpr (std::is_floating_point_v<T>) {
        // The views step in whole elements, not bytes: a float64 stride of 24 is step 3, and -16
        // is step -2. A stride of 12, as in a packed record of a float64 and a float32, cannot be
        // put that way and goes through the buffer, as does a misaligned start, which must not be
        // read through a T pointer.
        if (stride % static_cast<py::ssize_t>(sizeof(T)) == 0 &&
            reinterpret_cast<std::uintptr_t>(p) % alignof(T) == 0) {
            const auto* first = reinterpret_cast<const T*>(p);
            const py::ssize_t step = stride / static_cast<py::ssize_t>(sizeof(T));
            if constexpr (std::is_same_v<T, double>) {
                if (step == 1) {
                    l.doubles = std::span(first, count);
                } else {
                    l.kind = line::form::strided_doubles;
                    l.strided_doubles = {first, count, step};
                }
            } else {
                l.kind = line::form::strided_floats;
                l.strided_floats = {first, count, step};
            }
            visit(l);
            return;
        }
    }
    py::ssize_t i = 0;
    while (i < n) {
        std::size_t k = 0;
        // Long lines are passed in pieces: 2500 values make lines of 1024, 1024 and 452. With n =
        // 0 the callback is not called from here, while the view path above passes one empty line.
        for (; k < buffer_values && i < n; ++k, ++i, p += stride) {
            T v;
            // Copying the bytes out works at any alignment, where reading through a T pointer
            // would not.
            std::memcpy(&v, p, sizeof v);
            if constexpr (std::is_floating_point_v<T>)
                buffer[k] = static_cast<double>(v);
            else
                buffer[k] = exactly(v, argument);
        }
        l.doubles = std::span<const double>(buffer.data(), k);
        visit(l);
    }
}

template <class T>
void visit_axes(const char* p, const py::ssize_t* shape, const py::ssize_t* strides,
                std::size_t axes, const char* argument, std::vector<double>& buffer,
                const std::function<void(const line&)>& visit) {
    // No axes left means a single value. Its stride is never stepped over; sizeof(T) just makes it
    // count as contiguous.
    if (axes == 0) {
        visit_line<T>(p, 1, sizeof(T), argument, buffer, visit);
    } else if (axes == 1) {
        visit_line<T>(p, shape[0], strides[0], argument, buffer, visit);
    } else {
        // The first axis varies slowest, so lines come in the order of the axes as given; an axis
        // of length 0 yields no lines.
        for (py::ssize_t i = 0; i < shape[0]; ++i)
            visit_axes<T>(p + i * strides[0], shape + 1, strides + 1, axes - 1, argument, buffer,
                          visit);
    }
}

template <class T>
void visit_typed(const py::array& a, std::size_t trailing, visit_order order, const char* argument,
                 const std::function<void(std::size_t)>& start,
                 const std::function<void(const line&)>& visit) {
    const auto ndim = static_cast<std::size_t>(a.ndim());
    // Shape (4, 5, 6) with trailing 2 gives outer 1: 4 blocks of 30 values. trailing must not
    // exceed the number of axes, or this unsigned difference wraps.
    const std::size_t outer = ndim - trailing;
    std::vector<py::ssize_t> shape(a.shape(), a.shape() + ndim);
    std::vector<py::ssize_t> strides(a.strides(), a.strides() + ndim);
    std::vector<double> buffer(buffer_values);
    const auto* base = static_cast<const char*>(a.data());
    // In memory order: every summed axis walked forwards, the one of the
    // smallest stride innermost, as the values lie.
    py::ssize_t flip = 0;
    // This changes the order in which values arrive, so it suits only a caller whose answer does
    // not depend on order, as an exact sum's does not.
    if (order == visit_order::memory) {
        for (std::size_t d = outer; d < ndim; ++d) {
            // numpy's data pointer is at index 0, the highest address of a reversed axis. With 5
            // values at stride -8, flip becomes -32, the lowest address, and the stride 8. An
            // empty axis is left out, since shape - 1 would be -1.
            if (strides[d] < 0 && shape[d] > 0) {
                flip += (shape[d] - 1) * strides[d];
                strides[d] = -strides[d];
            }
        }
        std::vector<std::size_t> axes(trailing);
        std::iota(axes.begin(), axes.end(), outer);
        std::stable_sort(axes.begin(), axes.end(),
                         [&](std::size_t x, std::size_t y) { return strides[x] > strides[y]; });
        // Only the slots from outer on are rewritten below; the outer axes keep their places, as
        // they number the blocks.
        std::vector<py::ssize_t> sorted_shape(shape), sorted_strides(strides);
        for (std::size_t k = 0; k < trailing; ++k) {
            sorted_shape[outer + k] = shape[axes[k]];
            sorted_strides[outer + k] = strides[axes[k]];
        }
        // Axes that lie one inside the other with no gap (a Fortran array's,
        // a C array's) become one, so that the values go as one long line.
        std::size_t kept = outer;
        for (std::size_t d = outer; d < ndim; ++d) {
            // A Fortran array of 3 by 4 doubles has, once sorted, shape (4, 3) and strides (24,
            // 8): 24 = 3 * 8, so both become one axis of 12 at stride 8. kept > outer stops a
            // summed axis from merging into an outer one. kept never passes d, so compacting in
            // place overwrites nothing still to be read.
            if (kept > outer && sorted_strides[kept - 1] == sorted_shape[d] * sorted_strides[d]) {
                sorted_shape[kept - 1] *= sorted_shape[d];
                sorted_strides[kept - 1] = sorted_strides[d];
            } else {
                sorted_shape[kept] = sorted_shape[d];
                sorted_strides[kept] = sorted_strides[d];
                ++kept;
            }
        }
        sorted_shape.resize(kept);
        sorted_strides.resize(kept);
        trailing = kept - outer;
        shape = sorted_shape;
        strides = sorted_strides;
    }
    // The outer index as an odometer, last axis fastest.
    std::vector<py::ssize_t> index(outer, 0);
    // With no outer axes the product stays 1 and the whole array is one block; an outer axis of
    // length 0 makes it 0, and neither callback is called.
    std::size_t blocks = 1;
    for (std::size_t d = 0; d < outer; ++d) blocks *= static_cast<std::size_t>(shape[d]);
    for (std::size_t block = 0; block < blocks; ++block) {
        const char* p = base + flip;
        for (std::size_t d = 0; d < outer; ++d) p += index[d] * strides[d];
        // Called for each block before its values, even when a trailing axis is empty and no value
        // follows, so the caller still learns of the block.
        start(block);
        visit_axes<T>(p, shape.data() + outer, strides.data() + outer, trailing, argument, buffer,
                      visit);
        // For outer shape (2, 3), index (0, 2) steps to 3, goes back to 0 and carries, giving (1,
        // 0). After the last block every digit has returned to 0 and the loop above ends by its
        // count.
        for (std::size_t d = outer; d-- > 0;) {
            if (++index[d] < shape[d]) break;
            index[d] = 0;
        }
    }
}

}  // namespace

void add_to(sumprobe::exact_accumulator& sum, const line& values) {
    switch (values.kind) {
        case line::form::doubles:
            return sum.add(values.doubles);
        case line::form::strided_doubles:
            return sum.add(values.strided_doubles);
        case line::form::strided_floats:
            return sum.add(values.strided_floats);
    }
}

// Returns the place after the last value written, so that successive lines can be laid end to end.
// out must have room for the whole line; float values widen to double exactly.
double* copy_to(double* out, const line& values) {
    switch (values.kind) {
        case line::form::doubles:
            return std::copy(values.doubles.begin(), values.doubles.end(), out);
        case line::form::strided_doubles:
            for (std::size_t i = 0; i < values.strided_doubles.size(); ++i)
                *out++ = values.strided_doubles[i];
            return out;
        case line::form::strided_floats:
            for (std::size_t i = 0; i < values.strided_floats.size(); ++i)
                *out++ = values.strided_floats[i];
            return out;
    }
    return out;
}

void check_readable(const py::array& a, const char* argument) {
    const char kind = a.dtype().kind();
    const auto size = a.dtype().itemsize();
    // The sizes matter for kind 'f' alone: float16 and long double share that kind but are
    // refused, as is complex, whose kind is 'c'.
    const bool readable =
        (kind == 'f' && (size == 8 || size == 4)) || kind == 'i' || kind == 'u' || kind == 'b';
    if (!readable)
        throw py::type_error(std::string(argument) + ": cannot sum an array of dtype " +
                             py::str(a.dtype()).cast<std::string>() +
                             "; float64, float32, integer and bool arrays are read");
}

void visit_blocks(const py::array& a, std::size_t trailing, visit_order order, const char* argument,
                  const std::function<void(std::size_t)>& start,
                  const std::function<void(const line&)>& visit) {
    const char kind = a.dtype().kind();
    const auto size = a.dtype().itemsize();
    if (kind == 'f') {
        if (size == 8) return visit_typed<double>(a, trailing, order, argument, start, visit);
        // Any 'f' that is not 8 bytes is read as float, which holds only because check_readable
        // admits no size but 8 and 4.
        return visit_typed<float>(a, trailing, order, argument, start, visit);
    }
    // Bools are bytes of 0 or 1; integers of each width, signed or not.
    const bool is_signed = kind == 'i';
    switch (size) {
        case 1:
            return is_signed
                       ? visit_typed<std::int8_t>(a, trailing, order, argument, start, visit)
                       : visit_typed<std::uint8_t>(a, trailing, order, argument, start, visit);
        case 2:
            return is_signed
                       ? visit_typed<std::int16_t>(a, trailing, order, argument, start, visit)
                       : visit_typed<std::uint16_t>(a, trailing, order, argument, start, visit);
        case 4:
            return is_signed
                       ? visit_typed<std::int32_t>(a, trailing, order, argument, start, visit)
                       : visit_typed<std::uint32_t>(a, trailing, order, argument, start, visit);
        // The remaining integer width is 8 bytes, the one for which a value can be refused as
        // inexact, so this branch may throw in the middle of a visit.
        default:
            return is_signed
                       ? visit_typed<std::int64_t>(a, trailing, order, argument, start, visit)
                       : visit_typed<std::uint64_t>(a, trailing, order, argument, start, visit);
    }
}

}  // namespace sumprobe_python
