// Binary elements of each type, and input that is not what it says.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "input/stream.h"

namespace {

using namespace probe;
using namespace std::literals;

// No error means the read succeeded; a warning can still come with values that were read.
struct read_result {
    std::vector<double> values;
    std::optional<std::string> error;
    std::string warning;
    input_notes notes;
};

input_request as(binary_type type) {
    input_request request;
    request.binary = type;
    return request;
}

// The bytes go through a temporary file because the reader takes a C stream. Without the rewind,
// reading would start at the end of what was just written.
read_result read_bytes(const std::string& bytes, const input_request& request) {
    std::FILE* file = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::rewind(file);
    read_result r;
    r.error = read_stream(file, request, r.values, r.notes, r.warning);
    std::fclose(file);
    return r;
}

// The bytes come in the machine's own order, and `big` reverses each element, which gives
// big-endian on a little-endian machine: 1.5f, stored as 00 00 c0 3f, becomes 3f c0 00 00.
template <typename T>
std::string bytes_of(std::initializer_list<T> xs, bool big = false) {
    std::string out;
    for (const T x : xs) {
        char b[sizeof(T)];
        std::memcpy(b, &x, sizeof b);
        if (big) std::reverse(b, b + sizeof b);
        out.append(b, sizeof b);
    }
    return out;
}

TEST(BinaryInput, EachTypeAndItsByteOrder) {
    const std::vector<double> wide = {0.1, -1e300, 5e-324};
    // Widening a float to double is exact, so the expected value is that of 0.1f, about
    // 0.1000000015, and not the double 0.1.
    const std::vector<double> narrow = {static_cast<double>(0.1f), static_cast<double>(-3e38f),
                                        static_cast<double>(1e-45f)};
    EXPECT_EQ(read_bytes(bytes_of({0.1, -1e300, 5e-324}), as(binary_type::f64)).values, wide);
    EXPECT_EQ(read_bytes(bytes_of({0.1, -1e300, 5e-324}, true), as(binary_type::f64be)).values,
              wide);
    EXPECT_EQ(read_bytes(bytes_of({0.1f, -3e38f, 1e-45f}), as(binary_type::f32)).values, narrow);
    EXPECT_EQ(read_bytes(bytes_of({0.1f, -3e38f, 1e-45f}, true), as(binary_type::f32be)).values,
              narrow);
    // Far more than one piece, so that elements straddle pieces.
    std::string many;
    std::vector<double> expected;
    for (int i = 0; i < 70001; ++i) {
        many += bytes_of({static_cast<float>(i) / 3.0f});
        expected.push_back(static_cast<float>(i) / 3.0f);
    }
    // Dropping two bytes and adding two keeps the length at 280004, but each element is now made
    // of halves of two neighbours, so only the count is checked. The s suffix keeps the zero
    // bytes, which a plain literal would end at.
    EXPECT_EQ(read_bytes(many.substr(2) + "\0\0"s, as(binary_type::f32)).values.size(), 70001u);
    EXPECT_EQ(read_bytes(many, as(binary_type::f32)).values, expected);
}

// Each value with an exponent field of all zeros or all ones, and those
// just inside it, which need no note.
TEST(BinaryInput, SpecialValuesNoted) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const auto r =
        read_bytes(bytes_of({0.0, -0.0, 0x1p-1074, -0x1p-1074, 0x0.fffffffffffffp-1022, 0x1p-1022,
                             -inf, inf, std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::max(), 1.0}),
                   as(binary_type::f64));
    // The three are the smallest subnormal with either sign and the largest one. Both zeros share
    // their exponent field but are not counted, nor is 0x1p-1022, the smallest normal.
    EXPECT_EQ(r.notes.subnormal, 3u);
    EXPECT_EQ(r.notes.infinite, 2u);
    EXPECT_EQ(r.notes.nan, 1u);
}

TEST(BinaryInput, LeftOverBytesNamedByOffset) {
    // Two doubles take bytes 0 to 15, so the three left over start at byte 16, counting from 0.
    const auto r = read_bytes(bytes_of({1.0, 2.0}) + "abc", as(binary_type::f64));
    EXPECT_EQ(r.error,
              "19 bytes is not a whole number of 8-byte f64 values: 3 bytes are left over "
              "from byte 16");
}

TEST(BinaryInput, NpyFoundByItsMagicWhateverTheFlags) {
    std::string header = "{'descr': '>f4', 'fortran_order': False, 'shape': (2,), }";
    while ((10 + header.size() + 1) % 64 != 0) header += ' ';
    header += '\n';
    // The header length is two bytes, low one first; at 118 it fits in the low byte and the high
    // one is zero.
    const std::string file = "\x93NUMPY\x01\x00"s + static_cast<char>(header.size()) + '\0' +
                             header + bytes_of({1.5f, -2.25f}, true);
    const std::vector<double> expected = {1.5, -2.25};
    for (const input_request& request :
         {input_request{}, as(binary_type::f64), as(binary_type::f32be)}) {
        const auto r = read_bytes(file, request);
        EXPECT_EQ(r.error, std::nullopt);
        EXPECT_EQ(r.values, expected);
        EXPECT_EQ(r.warning, "");
    }
    // The values are still big-endian floats, so a request for f32 has the right width but the
    // wrong byte order, and the warning names the array's real type.
    EXPECT_NE(read_bytes(file, as(binary_type::f32)).warning.find("a .npy array of f32be"),
              std::string::npos);
    // One byte less leaves the second element incomplete; one byte more is reported at the offset
    // where the array ends, which is the length of the valid file.
    EXPECT_NE(read_bytes(file.substr(0, file.size() - 1), {}).error->find("cut short"),
              std::string::npos);
    EXPECT_NE(read_bytes(file + "x", {})
                  .error->find("more than its array's 2 elements, from byte " +
                               std::to_string(file.size())),
              std::string::npos);
}

TEST(BinaryInput, TextReadAsBinaryIsWarnedOf) {
    // This text is exactly 8 bytes, a whole f64, so the length alone can't give it away.
    EXPECT_NE(read_bytes("1.5 2.5\n", as(binary_type::f64)).warning.find("looks like text"),
              std::string::npos);
    EXPECT_EQ(read_bytes(bytes_of({1.5, 2.5}), as(binary_type::f64)).warning, "");
}

}  // namespace
