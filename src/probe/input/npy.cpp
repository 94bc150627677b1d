#include "input/npy.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <numeric>
#include <optional>
#include <vector>

#include "common/quoted.h"

namespace probe {
namespace {

// Magic, major and minor version, then the header's length in 2 bytes
// (version 1) or 4 (versions 2 and 3), little-endian.
constexpr std::size_t fixed_part = 8;

std::size_t little_endian(std::string_view bytes) {
    std::size_t value = 0;
    for (std::size_t i = bytes.size(); i-- > 0;)
        value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    return value;
}

// Reads the dict literal that NumPy writes: {'descr': '<f8',
// 'fortran_order': False, 'shape': (2, 3), }; nothing more of Python.
class literal {
public:
    explicit literal(std::string_view text) : text_(text) {}

    // What Python's tokenizer passes over within brackets.
    void skip_space() {
        while (i_ < text_.size() && (text_[i_] == ' ' || text_[i_] == '\t' || text_[i_] == '\n' ||
                                     text_[i_] == '\r' || text_[i_] == '\f'))
            ++i_;
    }
    bool at_end() {
        skip_space();
        return i_ == text_.size();
    }
    bool take(char c) {
        skip_space();
        if (i_ < text_.size() && text_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    std::optional<std::string_view> string() {
        skip_space();
        if (i_ >= text_.size() || (text_[i_] != '\'' && text_[i_] != '"')) return std::nullopt;
        const char quote = text_[i_];
        const auto end = text_.find(quote, i_ + 1);
        if (end == std::string_view::npos) return std::nullopt;
        const std::string_view s = text_.substr(i_ + 1, end - i_ - 1);
        i_ = end + 1;
        return s;
    }
    std::optional<std::string_view> word() {
        skip_space();
        const std::size_t start = i_;
        while (i_ < text_.size() &&
               ((text_[i_] >= 'A' && text_[i_] <= 'Z') || (text_[i_] >= 'a' && text_[i_] <= 'z') ||
                (text_[i_] >= '0' && text_[i_] <= '9')))
            ++i_;
        if (i_ == start) return std::nullopt;
        return text_.substr(start, i_ - start);
    }
    // The text from here to the end of the value, for a message.
    std::string_view rest() const { return text_.substr(i_); }

private:
    std::string_view text_;
    std::size_t i_ = 0;
};

// In 64 bits on every target: 18 digits do not overflow them. Python reads
// no other zero before a digit than the zeros of 0, 00 and so on.
std::optional<std::uint64_t> dimension(std::string_view digits) {
    if (digits.empty() || digits.size() > 18) return std::nullopt;
    if (digits[0] == '0' && digits.find_first_not_of('0') != std::string_view::npos)
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

std::optional<binary_type> float_type(std::string_view descr) {
    if (descr.size() != 3) return std::nullopt;
    const char order = descr[0];
    const std::string_view kind = descr.substr(1);
    // '=' and '|' are the writer's native order; every writer this reads is little-endian.
    const bool big = order == '>';
    if (!big && order != '<' && order != '=' && order != '|') return std::nullopt;
    if (kind == "f8") return big ? binary_type::f64be : binary_type::f64;
    if (kind == "f4") return big ? binary_type::f32be : binary_type::f32;
    return std::nullopt;
}

// The shape, a Python tuple of whole numbers: (), (6,), (2, 3) or (2, 3,);
// (6) is a number, not a tuple, and NumPy refuses it. The lengths of the
// axes, or none; `overflow` when their product is past what this target
// counts.
std::optional<std::vector<std::size_t>> shape_of(literal& dict, bool& overflow) {
    if (!dict.take('(')) return std::nullopt;
    std::vector<std::size_t> shape;
    std::uint64_t product = 1;
    if (dict.take(')')) return shape;  // a 0-d array holds one element
    for (std::size_t dimensions = 1;; ++dimensions) {
        const auto word = dict.word();
        const auto n = word ? dimension(*word) : std::nullopt;
        if (!n) return std::nullopt;
        if (*n != 0 && product > std::numeric_limits<std::size_t>::max() / *n) overflow = true;
        product *= *n;
        if (!overflow) shape.push_back(static_cast<std::size_t>(*n));
        if (dict.take(')')) {
            if (dimensions == 1) return std::nullopt;
            break;
        }
        if (!dict.take(',')) return std::nullopt;
        if (dict.take(')')) break;
    }
    return shape;
}

// NumPy 1.24 refuses a dict longer than this (numpy/lib/format.py, _MAX_HEADER_SIZE).
constexpr std::size_t longest_npy_dict = 10000;

}  // namespace

std::size_t npy_header_length(std::string_view start) {
    if (start.size() < fixed_part) return 0;
    const auto major = static_cast<unsigned char>(start[6]);
    if (major == 1) return 10 + little_endian(start.substr(8, 2));
    if (start.size() < 12) return 0;
    return 12 + little_endian(start.substr(8, 4));
}

std::variant<npy_header, std::string> parse_npy_header(std::string_view bytes) {
    if (!bytes.starts_with(npy_magic)) return std::string("not a .npy file");
    if (bytes.size() < fixed_part + 2) return std::string("the .npy header is cut short");
    const auto major = static_cast<unsigned char>(bytes[6]);
    const auto minor = static_cast<unsigned char>(bytes[7]);
    if (major < 1 || major > 3 || minor != 0) {
        return "a .npy file of format version " + std::to_string(major) + "." +
               std::to_string(minor) + ", which NumPy does not read (1.0, 2.0 and 3.0 are read)";
    }
    const std::size_t length = npy_header_length(bytes);
    const std::size_t fields = major == 1 ? 10 : 12;
    if (length > fields + longest_npy_dict) {
        return "the .npy header is " + std::to_string(length - fields) +
               " bytes long, more than NumPy reads (" + std::to_string(longest_npy_dict) + ")";
    }
    if (length == 0 || bytes.size() < length) return std::string("the .npy header is cut short");

    literal dict(bytes.substr(fields, length - fields));
    std::optional<binary_type> type;
    std::string descr_text;
    std::optional<std::vector<std::size_t>> shape;
    bool fortran_seen = false;
    bool fortran_order = false;
    bool overflow = false;
    const std::string bad = "the .npy header is not a dict of descr, fortran_order and shape";
    if (!dict.take('{')) return bad;
    // Entries separated by commas, perhaps one after the last.
    bool closed = dict.take('}');
    while (!closed) {
        const auto key = dict.string();
        if (!key || !dict.take(':')) return bad;
        if (*key == "descr") {
            const auto descr = dict.string();
            if (!descr) {
                return "the .npy array's dtype " + quoted(dict.rest().substr(0, 40)) +
                       " is not float64 or float32";
            }
            descr_text = *descr;
            type = float_type(*descr);
        } else if (*key == "fortran_order") {
            // Either order is read as stored, which is the order numpy.sum adds in.
            const auto value = dict.word();
            if (!value || (*value != "True" && *value != "False")) return bad;
            fortran_seen = true;
            fortran_order = *value == "True";
        } else if (*key == "shape") {
            shape = shape_of(dict, overflow);
            if (!shape) return bad;
        } else {
            return bad;
        }
        if (dict.take('}')) break;
        if (!dict.take(',')) return bad;
        closed = dict.take('}');
    }
    // Python reads only blanks after the dict.
    if (!dict.at_end()) return bad;
    if (overflow) return std::string("the .npy array's shape is too large");
    if (descr_text.empty() || !fortran_seen || !shape) return bad;
    if (!type) {
        return "the .npy array's dtype " + quoted(descr_text) +
               " is not float64 or float32 ('<f8', '>f8', '<f4' or '>f4')";
    }
    const std::size_t count =
        std::accumulate(shape->begin(), shape->end(), std::size_t{1}, std::multiplies<>());
    return npy_header{*type, count, length, *shape, fortran_order};
}

}  // namespace probe
