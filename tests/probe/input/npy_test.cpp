// The .npy header as NumPy writes it, and every way it can be wrong.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "input/npy.h"

namespace {

using namespace probe;

// A header of `version` around `dict`, padded as NumPy pads it.
std::string npy(std::string_view dict, int version = 1, int minor = 0) {
    std::string body(dict);
    // The bytes before the dict: six of magic, two of version, then a length of two bytes in
    // version 1 and of four in the others.
    const std::size_t fixed = version == 1 ? 10 : 12;
    while ((fixed + body.size() + 1) % 64 != 0) body += ' ';
    // The loop left room for this newline, so the whole header is a multiple of 64 bytes. A dict
    // of 57 characters in version 1 gets 60 blanks and the newline: 10 + 118 = 128.
    body += '\n';
    std::string out(npy_magic);
    out += static_cast<char>(version);
    out += static_cast<char>(minor);
    const std::size_t length = body.size();
    // The length goes low byte first and covers the dict, its padding and the newline, but not the
    // fixed bytes. For a body of 10102 bytes, 0x2776, version 1 writes 0x76 and then 0x27.
    for (std::size_t i = 0; i < fixed - 8; ++i)
        out += static_cast<char>((length >> (8 * i)) & 0xFF);
    return out + body;
}

TEST(NpyHeader, FloatArraysInEveryLayout) {
    struct case_ {
        std::string header;
        binary_type type;
        std::size_t count;
    };
    // The count is the product of the axes: an empty shape is a scalar and counts 1, and an axis
    // of 0 makes it 0. The cases also vary the order of the keys, the quotes and the version,
    // since versions 2 and 3 store a longer length field. 00 is accepted because Python reads it
    // as zero, while 06 is refused further down.
    const case_ cases[] = {
        {npy("{'descr': '<f8', 'fortran_order': False, 'shape': (5,), }"), binary_type::f64, 5},
        {npy("{'descr': '>f8', 'fortran_order': False, 'shape': (2, 3), }"), binary_type::f64be, 6},
        {npy("{'descr': '<f4', 'fortran_order': True, 'shape': (3, 4), }"), binary_type::f32, 12},
        {npy("{'descr': '>f4', 'fortran_order': False, 'shape': (), }"), binary_type::f32be, 1},
        {npy("{'descr': '=f8', 'fortran_order': False, 'shape': (0,), }"), binary_type::f64, 0},
        {npy("{'shape': (7,), 'fortran_order': False, 'descr': '|f4'}", 2), binary_type::f32, 7},
        {npy("{\"descr\": \"<f8\", \"fortran_order\": False, \"shape\": (2,)}", 3),
         binary_type::f64, 2},
        // Python's blanks between tokens, and a tuple's optional last comma.
        {npy("\t{'descr':'<f8',\r'fortran_order':False,\f'shape':( 2 ,3 , ),}"), binary_type::f64,
         6},
        {npy("{'descr': '<f8', 'fortran_order': False, 'shape': (00, 7)}"), binary_type::f64, 0},
    };
    for (const auto& c : cases) {
        const auto parsed = parse_npy_header(c.header);
        ASSERT_TRUE(std::holds_alternative<npy_header>(parsed)) << std::get<std::string>(parsed);
        const auto& h = std::get<npy_header>(parsed);
        EXPECT_EQ(h.type, c.type) << c.header;
        EXPECT_EQ(h.count, c.count) << c.header;
        // Nothing follows the header in these strings, so its length, magic and padding included,
        // must be the size of the whole string. In a real file that is the offset of the first
        // element.
        EXPECT_EQ(h.length, c.header.size()) << c.header;
        // The length can also be asked for without parsing the dict's fields into a result, and
        // both answers must agree.
        EXPECT_EQ(npy_header_length(c.header), c.header.size());
    }
}

// What a slice needs: each axis's length and which one varies fastest.
TEST(NpyHeader, ShapeAndOrder) {
    // The shape stays in the order it is written, even for a Fortran array; only the flag tells
    // which axis varies fastest. A scalar has no axes, so its shape is an empty vector.
    const std::tuple<std::string, std::vector<std::size_t>, bool> cases[] = {
        {npy("{'descr': '<f8', 'fortran_order': False, 'shape': (2, 3), }"), {2, 3}, false},
        {npy("{'descr': '<f8', 'fortran_order': True, 'shape': (3, 4, 5), }"), {3, 4, 5}, true},
        {npy("{'descr': '<f8', 'fortran_order': False, 'shape': (7,), }"), {7}, false},
        {npy("{'descr': '<f8', 'fortran_order': False, 'shape': (), }"), {}, false},
    };
    for (const auto& [header, shape, fortran] : cases) {
        const auto parsed = parse_npy_header(header);
        ASSERT_TRUE(std::holds_alternative<npy_header>(parsed)) << header;
        EXPECT_EQ(std::get<npy_header>(parsed).shape, shape) << header;
        EXPECT_EQ(std::get<npy_header>(parsed).fortran_order, fortran) << header;
    }
}

TEST(NpyHeader, RefusedWithTheReason) {
    // This header is 128 bytes long. Cut to 40, it has its fixed fields but not the dict they
    // promise; cut to 7, it ends inside the version. Dropping its first 6 bytes removes the magic,
    // so that a wrong one can be put in front.
    const std::string good = npy("{'descr': '<f8', 'fortran_order': False, 'shape': (5,), }");
    // Each text is a fragment that the message must contain. The large shape multiplies to 2^96,
    // and its first two axes alone reach 2^64, which would wrap to 0 in 64 bits and pass for an
    // empty array if the product went unchecked. The header with 10000 added blanks still fits
    // version 1's two-byte length, so it is refused for its size and not for a damaged field.
    const std::pair<std::string, std::string_view> cases[] = {
        {npy("{'descr': '<i8', 'fortran_order': False, 'shape': (5,), }"),
         "dtype '<i8' is not float64 or float32"},
        {npy("{'descr': '<f2', 'fortran_order': False, 'shape': (5,), }"),
         "dtype '<f2' is not float64"},
        {npy("{'descr': [('a', '<f8')], 'fortran_order': False, 'shape': (5,), }"),
         "dtype '[('a', '<f8')]"},
        {npy("{'descr': '<f8', 'shape': (5,), }"), "not a dict of descr, fortran_order and shape"},
        {npy("{'descr': '<f8', 'fortran_order': False, 'shape': (5,), 'x': 1}"), "not a dict"},
        {npy("{'descr': '<f8', 'fortran_order': False, 'shape': (-5,), }"), "not a dict"},
        {npy("{'descr': '<f8', 'fortran_order': False, 'shape': (4294967296, 4294967296, "
             "4294967296), }"),
         "shape is too large"},
        {good.substr(0, 40), "cut short"},
        {good.substr(0, 7), "cut short"},
        {npy("{'descr': '<f8', 'fortran_order': False, 'shape': (5,), }", 4), "version 4.0"},
        // What numpy.load refuses: other format versions, a shape that is
        // no tuple of whole numbers, anything that is not Python, a header
        // longer than it reads.
        {npy("{'descr': '<f8', 'fortran_order': False, 'shape': (5,), }", 1, 1),
         "a .npy file of format version 1.1, which NumPy does not read"},
        {npy("{'descr': '<f8', 'fortran_order': False, 'shape': (5,), }", 2, 7), "version 2.7"},
        {npy("{'descr': '<f8', 'fortran_order': False, 'shape': (6), }"), "not a dict"},
        {npy("{'descr': '<f8', 'fortran_order': False, 'shape': (2 3), }"), "not a dict"},
        {npy("{'descr': '<f8', 'fortran_order': False, 'shape': (,), }"), "not a dict"},
        {npy("{'descr': '<f8', 'fortran_order': False, 'shape': (2,,3), }"), "not a dict"},
        {npy("{'descr': '<f8', 'fortran_order': False, 'shape': (06,), }"), "not a dict"},
        {npy("{'descr': '<f8', 'fortran_order': False, 'shape': 6, }"), "not a dict"},
        {npy("{'descr': '<f8' 'fortran_order': False, 'shape': (6,), }"), "not a dict"},
        {npy("{'descr': '<f8', 'fortran_order': False, 'shape': (6,), }}"), "not a dict"},
        {npy("{'descr': '<f8', 'fortran_order': False, 'shape': (6,)} x"), "not a dict"},
        {npy("{'descr': '<f8', 'fortran_order': False, 'shape': (6,)}\v"), "not a dict"},
        {npy("{'descr': '<f8', 'fortran_order': False, 'shape': (6,), ,}"), "not a dict"},
        {npy("{'descr': '<f8', 'fortran_order': False, 'shape': (6,)}" + std::string(10000, ' ')),
         "bytes long, more than NumPy reads (10000)"},
        {"\x93NUMPX" + good.substr(6), "not a .npy file"},
    };
    for (const auto& [header, message] : cases) {
        const auto parsed = parse_npy_header(header);
        // A header that parses after all stops the test here, before std::get asks for a message
        // that the variant does not hold.
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << header;
        EXPECT_NE(std::get<std::string>(parsed).find(message), std::string::npos)
            << std::get<std::string>(parsed);
    }
}

}  // namespace
