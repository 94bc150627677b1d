/*
 * Writes numbers, labels, tables, wrapped lines and CSV records as text. The append functions add
 * to the end of a string the caller owns, so a long table can reuse one buffer; the forms that
 * return a string call them on an empty one. A table takes two passes: measure() has to see every
 * row before append_line() pads it, and both count columns with visible_width(), so colour codes
 * do not shift the cells. Numbers that are not finite come out as nan, inf or -inf.
 */
#include "output/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <utility>

#include "core/trace.h"
#include "output/three_digits.h"

namespace probe {
namespace {

const char* non_finite(double x) {
    // Tested first, because a NaN is not below 0 and would come out as "inf".
    if (std::isnan(x)) return "nan";
    return x < 0 ? "-inf" : "inf";
}

// What the 15-bit exponent of an x87 extended number holds for 2^0.
constexpr int extended_bias = 16383;
constexpr char hex_digits[] = "0123456789abcdef";

// "p+7", "p-1074": a hexadecimal's binary exponent, its sign always written.
void append_binary_exponent(std::string& out, int exponent) {
    out += exponent < 0 ? "p-" : "p+";
    append_count(out, static_cast<std::size_t>(exponent < 0 ? -exponent : exponent));
}

}  // namespace

table_row::table_row(const std::vector<std::string>& cells) {
    for (const std::string& given : cells) add(given);
}

void table_layout::measure(const table_row& row) {
    // Rows may differ in length: the widths grow to the longest one, and no column ever gets
    // narrower.
    if (widths_.size() < row.size()) widths_.resize(row.size(), 0);
    for (std::size_t c = 0; c < row.size(); ++c)
        widths_[c] = std::max(widths_[c], visible_width(row.cell(c)));
}

void table_layout::append_line(const table_row& row, std::string& out) const {
    const std::size_t start = out.size();
    for (std::size_t c = 0; c < row.size(); ++c) {
        const std::string_view cell = row.cell(c);
        out += cell;
        const std::size_t shown = visible_width(cell);
        // Pads to the column's width and two spaces more: 3 characters in a column of 5 get 4
        // spaces. The last cell gets none.
        if (c + 1 < row.size() && shown < widths_[c] + 2) out.append(widths_[c] + 2 - shown, ' ');
    }
    // out may hold earlier lines. In a line of nothing but spaces the search runs back into the
    // one before, so a find ahead of start counts as none and the line is left empty.
    const std::size_t last = out.find_last_not_of(' ');
    out.resize(last == std::string::npos || last < start ? start : last + 1);
    out += '\n';
}

std::string table(const std::vector<std::vector<std::string>>& rows) {
    table_layout layout;
    for (const auto& row : rows) layout.measure(row);
    std::string out;
    for (const auto& row : rows) layout.append_line(table_row(row), out);
    return out;
}

void append_count(std::string& out, std::size_t n) {
    // A 64-bit count has at most 20 digits.
    char buffer[24];
    out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, n).ptr);
}

void append_shortest(std::string& out, double x) {
    if (!std::isfinite(x)) {
        out += non_finite(x);
        return;
    }
    char buffer[32];
    out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, x).ptr);
}

void append_hexadecimal(std::string& out, double x) {
    if (!std::isfinite(x)) {
        out += non_finite(x);
        return;
    }
    // to_chars writes no "0x", and a minus sign has to come before it, so the digits are made from
    // the absolute value. signbit also finds the sign of -0, which x < 0 would miss.
    char buffer[32];
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, std::fabs(x), std::chars_format::hex).ptr;
    out += std::signbit(x) ? "-0x" : "0x";
    out.append(buffer, end);
}

void append_hexadecimal(std::string& out, const unit_stepper& unit, const held_sum& sum) {
    // The kernel says which field of the held sum is in use; only x87_register goes on to the
    // 80-bit digits below.
    switch (unit.unit().kernel) {
        case kernel_kind::sse2_binary32:
            // A binary32 widens exactly, and its hexadecimal is the same digits.
            append_hexadecimal(out, static_cast<double>(sum.binary32));
            return;
        case kernel_kind::sse2_binary64:
        case kernel_kind::x87_memory:
            append_hexadecimal(out, sum.binary64);
            return;
        case kernel_kind::x87_register:
            break;
    }
    if (!unit.finite(sum)) {
        append_hexadecimal(out, unit.result(sum));
        return;
    }
    // The top bit of sign_exponent is the sign and the 15 below it are the exponent.
    const bool negative = (sum.extended.sign_exponent & 0x8000) != 0;
    if (sum.extended.significand == 0) {
        out += negative ? "-0x0p+0" : "0x0p+0";
        return;
    }
    // 0x1. then the 63 bits after the integer bit, as 16 hex digits.
    out += negative ? "-0x1." : "0x1.";
    // The extended format stores its leading 1, which is already written as "0x1.", so the shift
    // drops it. For 1.5 the significand 0xC000000000000000 becomes 0x8000000000000000, and the
    // text is 0x1.8000000000000000p+0.
    const std::uint64_t fraction = sum.extended.significand << 1;
    char digits[16];
    for (int g = 0; g < 16; ++g) digits[g] = hex_digits[(fraction >> (60 - 4 * g)) & 0xF];
    out.append(digits, sizeof digits);
    append_binary_exponent(out, (sum.extended.sign_exponent & 0x7FFF) - extended_bias);
}

void append_hexadecimal(std::string& out, const wide_integer& exact) {
    const wide_magnitude magnitude(exact);
    const bool negative_value = magnitude.negative();
    const int top = magnitude.top_bit();
    // No bit is set, so the value is zero, written without a sign.
    if (top < 0) {
        out += "0x0p+0";
        return;
    }
    const int bottom = magnitude.bottom_bit();
    out += negative_value ? "-0x1" : "0x1";
    if (bottom < top) {
        // Bits below the leading one in groups of four, the last padded,
        // sixteen groups to a word read from the integer.
        char digits[17];
        digits[0] = '.';
        // Bit k of the integer weighs 2^(k - 1074). For 1.5 the top bit is 1074 and the bottom
        // 1073, so there is one group, holding 1000 in binary, and the text is 0x1.8p+0. Digits
        // stop at the group with the lowest set bit, so no zeros trail.
        for (int high = top - 1; high >= bottom; high -= 64) {
            const std::uint64_t window = magnitude.bits_at(high - 63);
            const int groups = std::min(16, (high - bottom) / 4 + 1);
            for (int g = 0; g < groups; ++g)
                digits[1 + g] = hex_digits[(window >> (60 - 4 * g)) & 0xF];
            // The point goes before the first word's digits only.
            const std::size_t point = high == top - 1 ? 1 : 0;
            out.append(digits + 1 - point, static_cast<std::size_t>(groups) + point);
        }
    }
    append_binary_exponent(out, top - 1074);
}

void append_scaled(std::string& out, double x, int scale) {
    if (!std::isfinite(x)) {
        out += non_finite(x);
        return;
    }
    char buffer[48];
    const double product = std::ldexp(x, scale);
    if (std::isfinite(product)) {
        // As printf's %.3g writes it.
        if (append_three_digits(out, product)) return;
        out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, product,
                                         std::chars_format::general, 3)
                               .ptr);
        return;
    }
    // Past the range of a double: write the decimal exponent ourselves.
    int exponent = 0;
    // Works in logarithms, as the value itself would overflow. For 1 * 2^2000, frexp gives 0.5 and
    // 1, the logarithm is about 602.06, and the text is "1.15e+602". x cannot be 0 here, since its
    // product would have been finite.
    const double fraction = std::frexp(std::fabs(x), &exponent);
    const double log10_value = std::log10(fraction) + (exponent + scale) * std::log10(2.0);
    const double decimal_exponent = std::floor(log10_value);
    double mantissa = std::pow(10.0, log10_value - decimal_exponent);
    int shown_exponent = static_cast<int>(decimal_exponent);
    // A mantissa of 9.996 would print as "10.00"; it becomes 0.9996, printed "1.00", with the
    // exponent one higher.
    if (std::round(mantissa * 100) >= 1000) {
        mantissa /= 10;
        ++shown_exponent;
    }
    std::snprintf(buffer, sizeof buffer, "%s%.2fe+%d", x < 0 ? "-" : "", mantissa, shown_exponent);
    out += buffer;
}

std::string shortest_decimal(double x) {
    std::string out;
    append_shortest(out, x);
    return out;
}

std::string hexadecimal(double x) {
    std::string out;
    append_hexadecimal(out, x);
    return out;
}

std::string hexadecimal(float x) { return hexadecimal(static_cast<double>(x)); }

std::string hexadecimal(const unit_stepper& unit, const held_sum& sum) {
    std::string out;
    append_hexadecimal(out, unit, sum);
    return out;
}

std::string hexadecimal(const wide_integer& exact) {
    std::string out;
    append_hexadecimal(out, exact);
    return out;
}

std::string scaled_to_text(double x, int scale) {
    std::string out;
    append_scaled(out, x, scale);
    return out;
}

namespace {

constexpr std::pair<unsigned, std::string_view> label_names[] = {
    {absorbed, "absorbed"}, {partly_lost, "partly lost"}, {cancellation, "cancellation"},
    {overflow, "overflow"}, {subnormal, "subnormal"},     {flushed, "flushed"}};

}  // namespace

void append_labels(std::string& out, unsigned labels) {
    // A flag, not a test for an empty out, because out may already hold other text.
    bool first = true;
    for (const auto& [bit, name] : label_names) {
        if ((labels & bit) == 0) continue;
        if (!first) out += ", ";
        out += name;
        first = false;
    }
}

std::string label_text(unsigned labels) {
    std::string text;
    append_labels(text, labels);
    return text;
}

std::vector<std::string> label_list(unsigned labels) {
    std::vector<std::string> list;
    for (const auto& [bit, name] : label_names) {
        if ((labels & bit) != 0) list.emplace_back(name);
    }
    return list;
}

// Breaks at single spaces, so two in a row enclose an empty word and the padding after a label is
// kept. Lines after the first start with `indent` spaces.
std::string wrapped(const std::string& text, std::size_t indent) {
    std::string out;
    std::size_t line_start = 0;
    std::size_t word_start = 0;
    // i runs one past the end, so that the last word is put out as well.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != ' ') continue;
        const std::string_view word(text.data() + word_start, i - word_start);
        // No break comes while the line holds no more than its indent: a word too long for any
        // line runs over instead of leaving a blank line above it.
        if (out.size() - line_start + 1 + word.size() > text_columns &&
            out.size() > line_start + indent) {
            out += '\n';
            line_start = out.size();
            out.append(indent, ' ');
        } else if (word_start > 0) {
            out += ' ';
        }
        out += word;
        word_start = i + 1;
    }
    return out + "\n";
}

std::string exactly_right(std::string_view text, bool colour) {
    if (!colour) return std::string(text);
    // Bold green, and below it the reset that ends it.
    std::string out = "\x1b[1;32m";
    out += text;
    out += "\x1b[0m";
    return out;
}

// Skips each ESC [ ... m; nothing else that takes no column is written.
std::size_t visible_width(std::string_view text) {
    // Most cells hold no colour code at all.
    if (text.find('\x1b') == std::string_view::npos) return text.size();
    // Counts a column for each byte. An ESC [ with no m after it is counted like other text.
    std::size_t width = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
            const std::size_t end = text.find('m', i);
            if (end != std::string_view::npos) {
                // The loop's own step then passes the m.
                i = end;
                continue;
            }
        }
        ++width;
    }
    return width;
}

// Quotes a field only if it holds a comma, a quote or a line break, and doubles the quotes inside:
// a,"b" becomes "a,""b""". The record ends with CR LF, so the caller adds no newline.
std::string csv_line(const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i != 0) line += ',';
        const std::string& f = fields[i];
        if (f.find_first_of(",\"\r\n") == std::string::npos) {
            line += f;
            continue;
        }
        line += '"';
        for (const char c : f) {
            if (c == '"') line += '"';
            line += c;
        }
        line += '"';
    }
    line += "\r\n";
    return line;
}

}  // namespace probe
