#include "number.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

namespace probe {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A finite nonzero binary64 as odd * 2^exponent.
struct odd_form {
    std::uint64_t odd;
    int exponent;
};

odd_form odd_form_of(double x) {
    const auto bits = std::bit_cast<std::uint64_t>(x);
    const auto biased = static_cast<int>((bits >> 52) & 0x7FF);
    std::uint64_t significand = bits & ((std::uint64_t{1} << 52) - 1);
    int exponent = -1074;
    if (biased != 0) {
        significand |= std::uint64_t{1} << 52;
        exponent = biased - 1075;
    }
    const int zeros = std::countr_zero(significand);
    return {significand >> zeros, exponent + zeros};
}

odd_form odd_form_of(std::uint64_t integer, int exponent) {
    const int zeros = std::countr_zero(integer);
    return {integer >> zeros, exponent + zeros};
}

bool same(odd_form a, odd_form b) { return a.odd == b.odd && a.exponent == b.exponent; }

// Reads an optional exponent, [letter][sign]digits, that ends the text;
// false if anything else is there.
bool scan_exponent(std::string_view t, std::string_view letters, long long& exponent) {
    exponent = 0;
    if (t.empty()) return true;
    if (letters.find(t[0]) == std::string_view::npos) return false;
    std::size_t i = 1;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    if (i == t.size()) return false;
    for (; i < t.size(); ++i) {
        if (!is_digit(t[i])) return false;
        // Past a billion the value is long since zero or infinite.
        if (exponent < 1'000'000'000) exponent = exponent * 10 + (t[i] - '0');
    }
    if (negative) exponent = -exponent;
    return true;
}

// A decimal text's value as s * 10^exponent, without leading or trailing
// zeros in s; s is kept when its `digits` fit in 19 digits.
struct decimal_form {
    std::uint64_t significand = 0;
    int digits = 0;
    long long exponent = 0;
};

// The significant digits of a decimal text, for texts too long for 64 bits.
std::string significant_digits(std::string_view t) {
    std::string digits;
    for (const char c : t) {
        if (c == 'e' || c == 'E') break;
        if (is_digit(c) && (c != '0' || !digits.empty())) digits += c;
    }
    digits.erase(digits.find_last_not_of('0') + 1);
    return digits;
}

// Whether the decimal `text` of form `d` equals x, for a finite nonzero x.
bool decimal_is_exact(std::string_view text, const decimal_form& d, double x) {
    if (d.digits <= 19) {
        const odd_form target = odd_form_of(x);
        if (d.exponent >= 0) {
            // s * 5^e * 2^e: 5^e alone passes 2^53 beyond e = 22.
            if (d.exponent > 22) return false;
            odd_form value = odd_form_of(d.significand, static_cast<int>(d.exponent));
            for (long long i = 0; i < d.exponent; ++i) {
                if (__builtin_mul_overflow(value.odd, std::uint64_t{5}, &value.odd)) return false;
            }
            return same(value, target);
        }
        // s / 5^k / 2^k: 5^k must divide s, and 5^28 exceeds any s.
        const long long k = -d.exponent;
        if (k > 27) return false;
        std::uint64_t power = 1;
        for (long long i = 0; i < k; ++i) power *= 5;
        if (d.significand % power != 0) return false;
        return same(odd_form_of(d.significand / power, static_cast<int>(-k)), target);
    }
    // Long texts: compare with x's exact decimal expansion, which has at most
    // 767 significant digits.
    char buffer[1100];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(x),
                                         std::chars_format::scientific, 800);
    if (ec != std::errc{}) return false;
    const std::string_view expansion(buffer, static_cast<std::size_t>(end - buffer));
    const auto e = expansion.find('e');
    const std::string digits = significant_digits(expansion);
    const long long exponent = std::stoll(std::string(expansion.substr(e + 1))) -
                               (static_cast<long long>(digits.size()) - 1);
    return digits == significant_digits(text) && exponent == d.exponent;
}

// Reads [digits][.digits][e[sign]digits] and fills `d`; false if the text
// is not of that form or has no digit before the exponent.
bool scan_decimal(std::string_view t, decimal_form& d) {
    std::size_t i = 0;
    bool any_digit = false;
    bool after_point = false;
    long long fraction_digits = 0;
    long long trailing_zeros = 0;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (is_digit(c)) {
            any_digit = true;
            if (after_point) ++fraction_digits;
            if (c == '0') {
                if (d.digits > 0) ++trailing_zeros;
                continue;
            }
            for (; trailing_zeros > 0; --trailing_zeros) {
                if (++d.digits <= 19) d.significand *= 10;
            }
            if (++d.digits <= 19)
                d.significand = d.significand * 10 + static_cast<unsigned>(c - '0');
        } else if (c == '.' && !after_point) {
            after_point = true;
        } else {
            break;
        }
    }
    if (!any_digit) return false;
    long long exponent = 0;
    if (!scan_exponent(t.substr(i), "eE", exponent)) return false;
    d.exponent = exponent - fraction_digits + trailing_zeros;
    return true;
}

// The same for hexadecimal digits after "0x": value = h * 2^exponent, with h
// the significant digits as an integer when they fit in 60 bits.
struct hex_form {
    std::uint64_t significand = 0;
    int digits = 0;  // significant hex digits, without leading or trailing zeros
    long long exponent = 0;
};

bool scan_hex(std::string_view t, hex_form& h) {
    std::size_t i = 0;
    bool any_digit = false;
    bool after_point = false;
    long long fraction_digits = 0;
    long long trailing_zeros = 0;
    for (; i < t.size(); ++i) {
        const int v = hex_digit(t[i]);
        if (v >= 0) {
            any_digit = true;
            if (after_point) ++fraction_digits;
            if (v == 0) {
                if (h.digits > 0) ++trailing_zeros;
                continue;
            }
            for (; trailing_zeros > 0; --trailing_zeros) {
                if (++h.digits <= 15) h.significand <<= 4;
            }
            if (++h.digits <= 15) h.significand = h.significand << 4 | static_cast<unsigned>(v);
        } else if (t[i] == '.' && !after_point) {
            after_point = true;
        } else {
            break;
        }
    }
    if (!any_digit) return false;
    long long exponent = 0;
    if (!scan_exponent(t.substr(i), "pP", exponent)) return false;
    h.exponent = exponent + 4 * (trailing_zeros - fraction_digits);
    return true;
}

bool hex_is_exact(const hex_form& h, double x) {
    // 16 significant hex digits hold more than 53 significant bits.
    if (h.digits > 15 || h.exponent < -2000 || h.exponent > 2000) return false;
    return same(odd_form_of(h.significand, static_cast<int>(h.exponent)), odd_form_of(x));
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if ((a[i] | 0x20) != b[i]) return false;
    }
    return true;
}

}  // namespace

number parse_number(std::string_view text) {
    number result;
    bool negative = false;
    std::string_view rest = text;
    if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) {
        negative = rest[0] == '-';
        rest.remove_prefix(1);
    }
    const auto signed_value = [&](double magnitude) { return negative ? -magnitude : magnitude; };

    if (equals_ignoring_case(rest, "inf") || equals_ignoring_case(rest, "infinity")) {
        return {number_status::ok, signed_value(INFINITY), true, false};
    }
    if (equals_ignoring_case(rest, "nan")) {
        return {number_status::ok, signed_value(std::nan("")), true, false};
    }

    const bool hex = rest.size() > 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X');
    if (hex) rest.remove_prefix(2);
    decimal_form decimal;
    hex_form hex_digits;
    if (hex ? !scan_hex(rest, hex_digits) : !scan_decimal(rest, decimal)) return result;

    double magnitude = 0;
    const char* const end = rest.data() + rest.size();
    const auto [stop, ec] = std::from_chars(
        rest.data(), end, magnitude, hex ? std::chars_format::hex : std::chars_format::general);
    if (stop != end) return result;
    if (ec == std::errc::result_out_of_range) {
        // Out of range is either side: too large, or so small it rounds to 0.
        const bool large = hex ? hex_digits.exponent + 4LL * hex_digits.digits > 0
                               : decimal.exponent + decimal.digits > 0;
        if (large) return {number_status::too_large, 0, false, false};
        return {number_status::ok, signed_value(0.0), false, true};
    }
    if (ec != std::errc{}) return result;

    const bool zero_text = hex ? hex_digits.digits == 0 : decimal.digits == 0;
    bool exact = zero_text;
    if (!zero_text && magnitude != 0) {
        exact =
            hex ? hex_is_exact(hex_digits, magnitude) : decimal_is_exact(rest, decimal, magnitude);
    }
    return {number_status::ok, signed_value(magnitude), exact, !zero_text && magnitude == 0};
}

}  // namespace probe
