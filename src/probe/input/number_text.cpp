/*
 * Rewrites one token into the plain spelling the number reader takes, or refuses it with a reason
 * in `why`. Grouping separators are checked and dropped from the integer part first, and the
 * decimal comma becomes a point last. A token without any of these marks comes back unchanged,
 * number or not, since parsing is left to the caller.
 */
#include "input/number_text.h"

#include "common/quoted.h"
#include "input/number.h"

namespace probe {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Whether `digits` is 1 to 3 digits, then groups of 3 after each separator.
bool grouped_in_threes(std::string_view digits, char separator) {
    // Digits since the last separator: "1.234.567" closes groups of 1 and 3 and ends on 3, while
    // "1234.567" fails at its separator with 4.
    std::size_t group = 0;
    bool first = true;
    for (const char c : digits) {
        if (c == separator) {
            if (group == 0 || group > 3 || (!first && group != 3)) return false;
            first = false;
            group = 0;
        } else if (is_digit(c)) {
            ++group;
        } else {
            return false;
        }
    }
    // No separator follows the last group, so its size is tested here; empty text fails with a
    // group of 0.
    return first ? group > 0 : group == 3;
}

// Starting from a std::string makes each + append; two plain chars would add as integers.
std::string separator_name(char c) { return std::string(1, '\'') + c + '\''; }

}  // namespace

std::optional<std::string> plain_number(std::string_view token, bool decimal_comma, char thousands,
                                        std::string& why) {
    const char point = decimal_comma ? ',' : '.';
    if (decimal_comma && thousands != '.' && token.find('.') != std::string_view::npos) {
        why = quoted(token) +
              " has a '.', which --decimal-comma does not read; if it groups digits, pass "
              "--thousands .";
        return std::nullopt;
    }
    std::string text(token);
    if (thousands != 0 && token.find(thousands) != std::string_view::npos) {
        // The integer part: after the sign, up to the decimal mark or the
        // exponent.
        std::size_t start = 0;
        if (token.starts_with(typeset_minus)) {
            start = typeset_minus.size();
        } else if (!token.empty() && (token[0] == '+' || token[0] == '-')) {
            start = 1;
        }
        std::size_t end = start;
        while (end < token.size() && token[end] != point && token[end] != 'e' && token[end] != 'E')
            ++end;
        const std::string_view whole = token.substr(start, end - start);
        // A separator at or after the end of the integer part is refused, as in "1,234.5,6".
        if (token.find(thousands, end) != std::string_view::npos ||
            !grouped_in_threes(whole, thousands)) {
            why = quoted(token) + " is not grouped in threes by " + separator_name(thousands) +
                  ", as --thousands reads 1" + thousands + "234" + thousands + "567";
            return std::nullopt;
        }
        text = std::string(token.substr(0, start));
        for (const char c : whole) {
            if (c != thousands) text += c;
        }
        text += token.substr(end);
    }
    // With '.' grouping, "1.234,5" is already "1234,5" here and becomes "1234.5". Only the first
    // comma changes; a second stays and keeps the text from reading as one number.
    if (decimal_comma) {
        if (const auto comma = text.find(','); comma != std::string::npos) text[comma] = '.';
    }
    return text;
}

}  // namespace probe
