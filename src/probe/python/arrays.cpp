#include "python/arrays.h"

#include <cstdint>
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
    const auto d = static_cast<double>(v);
    if constexpr (sizeof(T) == 8) {
        // 2^63 and 2^64 are where the rounded value leaves the type.
        constexpr double limit = std::is_signed_v<T> ? 0x1p63 : 0x1p64;
        if (d >= limit || static_cast<T>(d) != v)
            throw py::value_error(std::string(argument) + ": the integer " + std::to_string(v) +
                                  " has no exact binary64; convert the array with "
                                  "astype(numpy.float64) to sum its rounded values");
    }
    return d;
}

// One line of `n` values `stride` bytes apart, in pieces.
template <class T>
void visit_line(const char* p, py::ssize_t n, py::ssize_t stride, const char* argument,
                std::vector<double>& buffer, const piece_visitor& visit) {
    if constexpr (std::is_same_v<T, double>) {
        if (stride == sizeof(double)) {
            visit(std::span(reinterpret_cast<const double*>(p), static_cast<std::size_t>(n)));
            return;
        }
    }
    py::ssize_t i = 0;
    while (i < n) {
        std::size_t k = 0;
        for (; k < buffer_values && i < n; ++k, ++i, p += stride) {
            T v;
            std::memcpy(&v, p, sizeof v);  // a view may be unaligned
            if constexpr (std::is_floating_point_v<T>)
                buffer[k] = static_cast<double>(v);
            else
                buffer[k] = exactly(v, argument);
        }
        visit(std::span<const double>(buffer.data(), k));
    }
}

template <class T>
void visit_axes(const char* p, const py::ssize_t* shape, const py::ssize_t* strides,
                std::size_t axes, const char* argument, std::vector<double>& buffer,
                const piece_visitor& visit) {
    if (axes == 0) {
        visit_line<T>(p, 1, sizeof(T), argument, buffer, visit);
    } else if (axes == 1) {
        visit_line<T>(p, shape[0], strides[0], argument, buffer, visit);
    } else {
        for (py::ssize_t i = 0; i < shape[0]; ++i)
            visit_axes<T>(p + i * strides[0], shape + 1, strides + 1, axes - 1, argument, buffer,
                          visit);
    }
}

template <class T>
void visit_typed(const py::array& a, std::size_t trailing, const char* argument,
                 const std::function<void(std::size_t)>& start, const piece_visitor& visit) {
    const auto ndim = static_cast<std::size_t>(a.ndim());
    const std::size_t outer = ndim - trailing;
    const py::ssize_t* shape = a.shape();
    const py::ssize_t* strides = a.strides();
    std::vector<double> buffer(buffer_values);
    const auto* base = static_cast<const char*>(a.data());
    // The outer index as an odometer, last axis fastest.
    std::vector<py::ssize_t> index(outer, 0);
    std::size_t blocks = 1;
    for (std::size_t d = 0; d < outer; ++d) blocks *= static_cast<std::size_t>(shape[d]);
    for (std::size_t block = 0; block < blocks; ++block) {
        const char* p = base;
        for (std::size_t d = 0; d < outer; ++d) p += index[d] * strides[d];
        start(block);
        visit_axes<T>(p, shape + outer, strides + outer, trailing, argument, buffer, visit);
        for (std::size_t d = outer; d-- > 0;) {
            if (++index[d] < shape[d]) break;
            index[d] = 0;
        }
    }
}

}  // namespace

void check_readable(const py::array& a, const char* argument) {
    const char kind = a.dtype().kind();
    const auto size = a.dtype().itemsize();
    const bool readable =
        (kind == 'f' && (size == 8 || size == 4)) || kind == 'i' || kind == 'u' || kind == 'b';
    if (!readable)
        throw py::type_error(std::string(argument) + ": cannot sum an array of dtype " +
                             py::str(a.dtype()).cast<std::string>() +
                             "; float64, float32, integer and bool arrays are read");
}

void visit_blocks(const py::array& a, std::size_t trailing, const char* argument,
                  const std::function<void(std::size_t)>& start, const piece_visitor& visit) {
    const char kind = a.dtype().kind();
    const auto size = a.dtype().itemsize();
    if (kind == 'f') {
        if (size == 8) return visit_typed<double>(a, trailing, argument, start, visit);
        return visit_typed<float>(a, trailing, argument, start, visit);
    }
    if (kind == 'b') return visit_typed<std::uint8_t>(a, trailing, argument, start, visit);
    if (kind == 'i') {
        if (size == 1) return visit_typed<std::int8_t>(a, trailing, argument, start, visit);
        if (size == 2) return visit_typed<std::int16_t>(a, trailing, argument, start, visit);
        if (size == 4) return visit_typed<std::int32_t>(a, trailing, argument, start, visit);
        return visit_typed<std::int64_t>(a, trailing, argument, start, visit);
    }
    if (size == 1) return visit_typed<std::uint8_t>(a, trailing, argument, start, visit);
    if (size == 2) return visit_typed<std::uint16_t>(a, trailing, argument, start, visit);
    if (size == 4) return visit_typed<std::uint32_t>(a, trailing, argument, start, visit);
    return visit_typed<std::uint64_t>(a, trailing, argument, start, visit);
}

}  // namespace sumprobe_python
