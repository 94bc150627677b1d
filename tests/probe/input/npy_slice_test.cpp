// NumPy's indexing of a stored array, as offsets into the file's elements;
// the end-to-end tests compare the same indices with NumPy itself.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "input/npy_slice.h"

namespace {

using namespace probe;

// One index applied to an array of one shape. The expected selection lists the offset of the first
// element, the number of elements and the step between them, counted in elements and not bytes:
// 8:1:-3 of ten elements picks 8, 5 and 2, hence {8, 3, -3}.
struct select_case {
    std::string index;
    std::vector<std::size_t> shape;
    bool fortran;
    npy_selection expected;
};

TEST(NpySlice, PicksTheElementsOfTheView) {
    // In C order a shape of (2, 3, 4) has strides 12, 4 and 1, so 1,::2,2 starts at 12 + 2 = 14
    // and moves 2 * 4 = 8 between its two elements. In Fortran order (4, 3) has strides 1 and 4,
    // so 1,: becomes {1, 3, 4}. Empty views are expected as {0, 0, 1}.
    const select_case cases[] = {
        {"::2", {10}, false, {0, 5, 2}},
        {"1::3", {10}, false, {1, 3, 3}},
        {"::-1", {10}, false, {9, 10, -1}},
        {"-3:", {10}, false, {7, 3, 1}},
        {"2:-2:2", {10}, false, {2, 3, 2}},
        {"100:", {10}, false, {0, 0, 1}},
        {"-100:3", {10}, false, {0, 3, 1}},
        {"8:1:-3", {10}, false, {8, 3, -3}},
        {"5", {10}, false, {5, 1, 1}},
        {"-1", {10}, false, {9, 1, 1}},
        // One column of a C array is every row's element, a row apart; of a
        // Fortran array, a run of the file.
        {":,2", {4, 3}, false, {2, 4, 3}},
        {":,2", {4, 3}, true, {8, 4, 1}},
        {"1", {4, 3}, false, {3, 3, 1}},
        {"1,:", {4, 3}, true, {1, 3, 4}},
        {"::-2,0", {4, 3}, false, {9, 2, -6}},
        {"1,::2,2", {2, 3, 4}, false, {14, 2, 8}},
        // Axes of one element, or none, do not make a second axis.
        {"::2", {6, 1}, false, {0, 3, 2}},
        {"0:0", {4, 3}, false, {0, 0, 1}},
        {"3,", {4}, false, {3, 1, 1}},
        {" : , 1 ", {2, 2}, false, {1, 2, 2}},
    };
    for (const auto& c : cases) {
        const auto index = parse_npy_index(c.index);
        // The streamed message is evaluated only on failure, so std::get does not throw here when
        // the index parsed.
        ASSERT_TRUE(std::holds_alternative<npy_index>(index)) << std::get<std::string>(index);
        const auto picked = select_elements(std::get<npy_index>(index), c.shape, c.fortran);
        ASSERT_TRUE(std::holds_alternative<npy_selection>(picked))
            << c.index << ": " << std::get<std::string>(picked);
        EXPECT_EQ(std::get<npy_selection>(picked), c.expected)
            << c.index << " of " << shape_text(c.shape) << (c.fortran ? " F" : " C");
    }
}

TEST(NpySlice, RefusedWithWhatToPass) {
    // These fail on their text alone, before a shape is known.
    const std::pair<std::string, std::string> unparsed[] = {
        {"", "--slice needs an index; write it as Python indexes a NumPy array, such as ::2"},
        {"::0", "a slice's step cannot be zero"},
        {"1:2:3:4", "'1:2:3:4' has more than two ':'"},
        {"a", "'a' is not a number or a slice"},
        {"1.5:", "'1.5' is not a whole number"},
        {"...,1", "'...' is not read"},
        {",1", "'' is not a number or a slice"},
    };
    for (const auto& [text, message] : unparsed) {
        const auto index = parse_npy_index(text);
        ASSERT_TRUE(std::holds_alternative<std::string>(index)) << text;
        // The expected text is a fragment, so the full message may say more around it.
        EXPECT_NE(std::get<std::string>(index).find(message), std::string::npos)
            << std::get<std::string>(index);
    }
    // These indices parse, and are refused only once they meet the shape.
    struct refused {
        std::string index;
        std::vector<std::size_t> shape;
        std::string message;
    };
    // On four elements -5 counts back to -5 + 4 = -1, before the start, and the message keeps the
    // number as it was given. A ::2 of (4, 3) leaves two axes longer than one, which a single step
    // cannot describe, unlike ::2 of (6, 1) above.
    const refused cases[] = {
        {":,5", {4, 3}, "index 5 is out of bounds for axis 1 with size 3 (shape (4, 3))"},
        {"-5", {4}, "index -5 is out of bounds for axis 0 with size 4"},
        {"1,2",
         {4},
         "too many indices for the array: it has 1 dimension, shape (4,), and --slice '1,2' gives "
         "2"},
        {"::2",
         {4, 3},
         "is a view of shape (2, 3), and only a view of one axis is read; give the other axes a "
         "number, as --slice '::2,0' does"},
        {"1:3,::2", {4, 3, 2}, "as --slice '0,::2,0' does"},
        {"0", {}, "too many indices for the array: it has 0 dimensions, shape ()"},
    };
    for (const auto& c : cases) {
        const auto index = parse_npy_index(c.index);
        ASSERT_TRUE(std::holds_alternative<npy_index>(index)) << c.index;
        const auto picked = select_elements(std::get<npy_index>(index), c.shape, false);
        ASSERT_TRUE(std::holds_alternative<std::string>(picked)) << c.index;
        EXPECT_NE(std::get<std::string>(picked).find(c.message), std::string::npos)
            << std::get<std::string>(picked);
    }
}

}  // namespace
