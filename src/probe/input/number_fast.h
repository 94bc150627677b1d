// parse_number_prefix with the reader's common case inline. Decimal text
// that starts with a digit, a '.' or a '-' is scanned by fast_float inline
// (its parse_number_string); where Clinger's fast path applies (the digits
// and the power of ten both exact binary64, so one product or quotient
// rounds correctly), as for prices, counts and measurements, the value and
// its exactness follow inline too; other text of up to 19 significant digits
// is converted out of line and settled inline. Long text, far exponents and
// every other form (words, hexadecimal, '+', U+2212) go to the full reader,
// which reads every text this reads to the same number.
#pragma once

#include <cmath>
#include <cstddef>
#include <string_view>

#include "input/number.h"
#include "input/number_stages.h"

namespace probe {

// Each return builds the caller's number in place: a copy of one just
// stored field by field would wait for the stores.
[[gnu::always_inline]] inline number parse_number_prefix_fast(std::string_view text,
                                                              std::size_t& length) {
    if (text.empty() || !(number_stages::is_digit(text[0]) || text[0] == '.' || text[0] == '-'))
        return parse_number_prefix(text, length);
    const char* const first = text.data();
    const char* const last = first + text.size();
    const number_stages::decimal_scan pns = fast_float_adapter::scan_decimal(first, last);
    // Not a decimal number, or "0x" that goes on as hexadecimal.
    if (!pns.valid || (pns.end != last && (*pns.end | 0x20) == 'x'))
        return parse_number_prefix(text, length);
    length = static_cast<std::size_t>(pns.end - first);
    if (double magnitude = 0; number_stages::clinger_fast_path(pns, magnitude)) {
        return number_stages::short_decimal_number(pns, magnitude);
    }
    if (number_stages::short_decimal(pns)) {
        // The conversion out of line returns a double alone; a whole number
        // returned from there would go through memory.
        const double magnitude = number_stages::nearest_binary64(pns);
        if (!std::isinf(magnitude)) return number_stages::short_decimal_number(pns, magnitude);
    }
    const std::size_t sign = pns.negative ? 1 : 0;
    return number_stages::decimal_from_scan(pns, text.substr(sign, length - sign));
}

}  // namespace probe
