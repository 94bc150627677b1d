// A NumPy index of a .npy array, as Python writes it (::2, 10:-10, :,3 or
// 2,:): the elements of the view a[index], in the order NumPy iterates it.
// Only a view of one axis is read, which is what numpy.sum adds one by one
// or pairwise in that order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace probe {

// One axis's part of the index: a number, or start:stop:step with any of
// the three left out.
struct npy_index_part {
    bool slice = false;
    std::int64_t number = 0;
    std::optional<std::int64_t> start, stop, step;
    bool operator==(const npy_index_part&) const = default;
};

struct npy_index {
    std::string text;  // as given, for messages
    std::vector<npy_index_part> parts;
    bool operator==(const npy_index&) const = default;
};

// The index in `text`, or why it is not one.
std::variant<npy_index, std::string> parse_npy_index(std::string_view text);

// Elements first + k * step of the file's elements, in the file's order,
// for k from 0 to count - 1.
struct npy_selection {
    std::size_t first = 0;
    std::size_t count = 0;
    std::ptrdiff_t step = 1;
    bool operator==(const npy_selection&) const = default;
};

// The elements that the index picks from an array of `shape` stored in C
// or Fortran order, or why it cannot: with NumPy's words for an index past
// an axis, and what to pass for a view of more than one axis.
std::variant<npy_selection, std::string> select_elements(const npy_index& index,
                                                         const std::vector<std::size_t>& shape,
                                                         bool fortran_order);

// The shape as Python writes it: (), (5,), (4, 3).
std::string shape_text(const std::vector<std::size_t>& shape);

}  // namespace probe
