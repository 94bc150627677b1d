/*
 * Turns numbers into decimal and hexadecimal text and lays out tables, wrapped lines and CSV
 * records. Infinities and NaN get one spelling throughout, and hexadecimal forms keep every bit of
 * a value. Table cells may carry colour codes, so widths and padding go by visible columns, not by
 * string length. A table_layout has to measure the rows before it writes them; table() does both
 * for rows held in memory.
 */
#include "output/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <utility>

#include "core/trace.h"

namespace probe {
namespace {

// For values that are not finite only. NaN is tested first because x < 0 is false for it; its sign
// is dropped.
std::string non_finite(double x) {
    if (std::isnan(x)) return "nan";
    return x < 0 ? "-inf" : "inf";
}

// Blanks are added by visible width, so a coloured cell lines up with plain ones; a text already
// wide enough is left whole.
std::string pad(std::string text, std::size_t width) {
    const std::size_t shown = visible_width(text);
    if (shown < width) text.append(width - shown, ' ');
    return text;
}

// The x87 extended format stores its exponent with this added: a stored 16383 means 2^0.
constexpr int extended_bias = 16383;

}  // namespace

// Widths only grow, and rows may differ in length: a longer row adds columns.
void table_layout::measure(const std::vector<std::string>& row) {
    if (widths_.size() < row.size()) widths_.resize(row.size(), 0);
    for (std::size_t c = 0; c < row.size(); ++c)
        widths_[c] = std::max(widths_[c], visible_width(row[c]));
}

// Every row written must have no more cells than the longest row measured, since its cells index
// the widths.
std::string table_layout::line(const std::vector<std::string>& row) const {
    std::string line;
    for (std::size_t c = 0; c < row.size(); ++c)
        line += c + 1 < row.size() ? pad(row[c], widths_[c] + 2) : row[c];
    // Empty cells at the end of a row would leave blanks behind; on a line of blanks alone npos +
    // 1 is 0 and all of it goes.
    line.erase(line.find_last_not_of(' ') + 1);
    return line + "\n";
}

std::string table(const std::vector<std::vector<std::string>>& rows) {
    table_layout layout;
    for (const auto& row : rows) layout.measure(row);
    std::string out;
    for (const auto& row : rows) out += layout.line(row);
    return out;
}

std::string shortest_decimal(double x) {
    if (!std::isfinite(x)) return non_finite(x);
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, x).ptr;
    return {buffer, end};
}

std::string hexadecimal(double x) {
    if (!std::isfinite(x)) return non_finite(x);
    char buffer[32];
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, std::fabs(x), std::chars_format::hex).ptr;
    // to_chars writes no "0x", so the digits are made from |x| and the sign put before the prefix.
    // signbit also catches -0.
    return (std::signbit(x) ? "-0x" : "0x") + std::string(buffer, end);
}

// A binary32 widens exactly, and its hexadecimal is the same digits.
std::string hexadecimal(float x) { return hexadecimal(static_cast<double>(x)); }

std::string hexadecimal(const unit_stepper& unit, const held_sum& sum) {
    // The unit's kernel decides which member of the held sum is the one to read; only the x87
    // register form needs its digits made by hand.
    switch (unit.unit().kernel) {
        case kernel_kind::sse2_binary32:
            return hexadecimal(sum.binary32);
        case kernel_kind::sse2_binary64:
        case kernel_kind::x87_memory:
            return hexadecimal(sum.binary64);
        case kernel_kind::x87_register:
            break;
    }
    if (!unit.finite(sum)) return hexadecimal(unit.result(sum));
    const bool negative = (sum.extended.sign_exponent & 0x8000) != 0;
    if (sum.extended.significand == 0) return negative ? "-0x0p+0" : "0x0p+0";
    // 0x1. then the 63 bits after the integer bit, as 16 hex digits.
    const int exponent = (sum.extended.sign_exponent & 0x7FFF) - extended_bias;
    // The shift drops the integer bit: a significand of ad78ebc5ac620002 becomes 5af1d78b58c40004,
    // and a stored exponent of 16449 gives p+66.
    const unsigned long long fraction = sum.extended.significand << 1;
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%s0x1.%016llxp%+d", negative ? "-" : "", fraction,
                  exponent);
    return buffer;
}

std::string hexadecimal(const wide_integer& exact) {
    // negate() works in place, so it is done on a copy.
    wide_integer magnitude = exact;
    const bool negative_value = magnitude.negative();
    if (negative_value) magnitude.negate();
    const int top = magnitude.top_bit();
    if (top < 0) return "0x0p+0";
    const int bottom = magnitude.bottom_bit();
    std::string out = negative_value ? "-0x1" : "0x1";
    if (bottom < top) {
        out += '.';
        // Bits below the leading one in groups of four, the last padded.
        for (int group = top - 1; group >= bottom; group -= 4) {
            unsigned digit = 0;
            for (int k = 0; k < 4; ++k) digit = digit << 1 | (magnitude.bit(group - k) ? 1u : 0u);
            out += "0123456789abcdef"[digit];
        }
    }
    // Bit 0 weighs 2^-1074, the least binary64 subnormal. For 17 the top bit is 1078 and the
    // bottom 1074: one group, 0001, and exponent 4 give "0x1.1p+4".
    const int exponent = top - 1074;
    out += exponent < 0 ? "p-" : "p+";
    out += std::to_string(exponent < 0 ? -exponent : exponent);
    return out;
}

std::string scaled_to_text(double x, int scale) {
    if (!std::isfinite(x)) return non_finite(x);
    char buffer[48];
    const double product = std::ldexp(x, scale);
    if (std::isfinite(product)) {
        std::snprintf(buffer, sizeof buffer, "%.3g", product);
        return buffer;
    }
    // Past the range of a double: write the decimal exponent ourselves.
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(x), &exponent);
    // The logarithm stays in range where the product does not. For x = 1 and scale 2000 it is
    // about 602.06: the floor gives the exponent, 10^0.06 the digits, so "1.15e+602".
    const double log10_value = std::log10(fraction) + (exponent + scale) * std::log10(2.0);
    const double decimal_exponent = std::floor(log10_value);
    double mantissa = std::pow(10.0, log10_value - decimal_exponent);
    int shown_exponent = static_cast<int>(decimal_exponent);
    // A mantissa of 9.996 would print as "10.00"; it becomes 1.00 with the exponent one higher.
    if (std::round(mantissa * 100) >= 1000) {
        mantissa /= 10;
        ++shown_exponent;
    }
    std::snprintf(buffer, sizeof buffer, "%s%.2fe+%d", x < 0 ? "-" : "", mantissa, shown_exponent);
    return buffer;
}

// Tests each bit on its own, so a step can have several labels; they come in the table's order.
std::vector<std::string> label_list(unsigned labels) {
    const std::pair<unsigned, const char*> names[] = {
        {absorbed, "absorbed"}, {partly_lost, "partly lost"}, {cancellation, "cancellation"},
        {overflow, "overflow"}, {subnormal, "subnormal"},     {flushed, "flushed"}};
    std::vector<std::string> list;
    for (const auto& [bit, name] : names) {
        if ((labels & bit) != 0) list.emplace_back(name);
    }
    return list;
}

std::string label_text(unsigned labels) {
    std::string text;
    for (const std::string& name : label_list(labels)) {
        if (!text.empty()) text += ", ";
        text += name;
    }
    return text;
}

std::string wrapped(const std::string& text, std::size_t indent) {
    std::string out;
    std::size_t line_start = 0;
    std::size_t word_start = 0;
    // Runs one past the end, so that the last word is written like the others.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != ' ') continue;
        const std::string_view word(text.data() + word_start, i - word_start);
        // A word moves to a new line only if this one already holds something past the indent; a
        // word too long for any line is thus written whole, not after an endless run of breaks.
        if (out.size() - line_start + 1 + word.size() > text_columns &&
            out.size() > line_start + indent) {
            out += '\n';
            line_start = out.size();
            out.append(indent, ' ');
        } else if (word_start > 0) {
            // Two spaces in a row make an empty word, which still adds its blank here, so the
            // padding after a label survives.
            out += ' ';
        }
        out += word;
        word_start = i + 1;
    }
    return out + "\n";
}

std::string exactly_right(std::string_view text, bool colour) {
    if (!colour) return std::string(text);
    std::string out = "\x1b[1;32m";
    out += text;
    out += "\x1b[0m";
    return out;
}

// Skips each ESC [ ... m; nothing else that takes no column is written.
std::size_t visible_width(std::string_view text) {
    std::size_t width = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
            const std::size_t end = text.find('m', i);
            if (end != std::string_view::npos) {
                // The loop's own increment then steps past the 'm'. An ESC [ with no 'm' after it
                // is counted as ordinary characters.
                i = end;
                continue;
            }
        }
        ++width;
    }
    return width;
}

std::string csv_line(const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i != 0) line += ',';
        const std::string& f = fields[i];
        // Most fields need no quotes and are copied; otherwise a"b is written as "a""b".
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
