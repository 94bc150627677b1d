#include "decimal_sum.h"

#include <fast_float/fast_float.h>

#include <algorithm>
#include <array>
#include <vector>

#include "quoted.h"

namespace probe {
namespace {

constexpr std::int64_t limb_base = 1'000'000'000;  // a limb holds 9 digits
constexpr int digits_a_chunk = 18;                 // below 2^63, so a chunk adds in one word
constexpr long long widest_exponent = 4'000'000'000;

constexpr std::array<std::int64_t, 9> powers_of_ten = {
    1, 10, 100, 1'000, 10'000, 100'000, 1'000'000, 10'000'000, 100'000'000};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Floor division, so that a negative limb borrows from the next.
std::int64_t floor_carry(std::int64_t& limb) {
    std::int64_t carry = limb / limb_base;
    limb %= limb_base;
    if (limb < 0) {
        limb += limb_base;
        --carry;
    }
    return carry;
}

void normalize(std::vector<std::int64_t>& limbs) {
    std::int64_t carry = 0;
    for (std::int64_t& limb : limbs) {
        limb += carry;
        carry = floor_carry(limb);
    }
    limbs.back() += carry * limb_base;  // the top limb keeps the sign
}

// A 128-bit magnitude in base-10^9 digits, least significant first.
std::vector<std::int64_t> base_billion(std::uint64_t high, std::uint64_t low) {
    std::vector<std::int64_t> digits;
    const auto base = static_cast<std::uint64_t>(limb_base);
    while (high != 0 || low != 0) {
        // Long division by 10^9 in 32-bit steps: every partial stays below 2^62.
        std::uint64_t remainder = high % base;
        high /= base;
        const std::uint64_t upper = (remainder << 32) | (low >> 32);
        remainder = upper % base;
        const std::uint64_t lower = (remainder << 32) | (low & 0xFFFFFFFF);
        low = ((upper / base) << 32) + lower / base;
        digits.push_back(static_cast<std::int64_t>(lower % base));
    }
    return digits;
}

// Digits with the last at 10^exponent, written out: positional where that
// is short, scientific otherwise.
std::string written(bool negative, std::string digits, long long exponent) {
    const auto length = static_cast<long long>(digits.size());
    const long long point = length + exponent;  // digits before the point
    std::string out = negative ? "-" : "";
    if (exponent >= 0 && point <= 21) {
        out += digits;
        out.append(static_cast<std::size_t>(exponent), '0');
    } else if (exponent < 0 && point > 0) {
        out += digits.substr(0, static_cast<std::size_t>(point));
        out += '.';
        out += digits.substr(static_cast<std::size_t>(point));
    } else if (point <= 0 && point > -6) {
        out += "0.";
        out.append(static_cast<std::size_t>(-point), '0');
        out += digits;
    } else {
        out += digits[0];
        if (length > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'e';
        out += std::to_string(point - 1);
    }
    return out;
}

}  // namespace

void decimal_sum::add(std::string_view text) {
    ++count_;
    if (!not_decimal_.empty()) return;
    const std::string_view whole = text;
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    } else if (text.starts_with("\xE2\x88\x92")) {  // U+2212
        negative = true;
        text.remove_prefix(3);
    }
    const bool hexadecimal = text.size() > 1 && text[0] == '0' && (text[1] | 0x20) == 'x';
    if (text.empty() || hexadecimal || !(is_digit(text[0]) || text[0] == '.')) {
        not_decimal_ = std::string(whole);
        return;
    }
    // The digits end where the exponent starts.
    const std::size_t letter = text.find_first_of("eE");
    const std::string_view digits = text.substr(0, letter);
    long long exponent = 0;
    if (letter != std::string_view::npos) {
        std::string_view e = text.substr(letter + 1);
        const bool minus = !e.empty() && e[0] == '-';
        if (!e.empty() && (e[0] == '+' || e[0] == '-')) e.remove_prefix(1);
        for (const char c : e) {
            if (exponent < widest_exponent) exponent = exponent * 10 + (c - '0');
        }
        if (minus) exponent = -exponent;
    }
    const std::size_t point = digits.find('.');
    if (point != std::string_view::npos) {
        exponent -= static_cast<long long>(digits.size() - point - 1);
    }
    // Chunks of up to 18 digits from the right, each at its power of ten.
    std::uint64_t chunk = 0;
    std::uint64_t scale = 1;
    int in_chunk = 0;
    long long chunk_exponent = exponent;
    for (std::size_t i = digits.size(); i-- > 0;) {
        const char c = digits[i];
        if (c == '.') continue;
        chunk += static_cast<std::uint64_t>(c - '0') * scale;
        scale *= 10;
        if (++in_chunk == digits_a_chunk) {
            add_digits(negative, chunk, chunk_exponent);
            chunk_exponent += digits_a_chunk;
            chunk = 0;
            scale = 1;
            in_chunk = 0;
        }
    }
    add_digits(negative, chunk, chunk_exponent);
}

void decimal_sum::add_digits(bool negative, std::uint64_t digits, long long exponent) {
    if (digits == 0) return;
    if (last_ == nullptr || exponent != last_exponent_) {
        last_ = &buckets_[exponent];  // map nodes stay where they are
        last_exponent_ = exponent;
    }
    wide& w = *last_;
    if (negative) {
        const std::uint64_t before = w.low;
        w.low -= digits;
        if (w.low > before) --w.high;  // borrowed
    } else {
        w.low += digits;
        if (w.low < digits) ++w.high;  // carried
    }
}

std::optional<exact_decimal> decimal_sum::result() const {
    if (count_ == 0 || !not_decimal_.empty()) return std::nullopt;
    long long low = 0;
    long long high = 0;
    bool any = false;
    for (const auto& [exponent, w] : buckets_) {
        if (w.low == 0 && w.high == 0) continue;
        if (!any) low = exponent;
        high = exponent;
        any = true;
    }
    if (!any) return exact_decimal{"0", 0.0};
    // A bucket holds up to 39 digits.
    if (high - low > max_decimal_places) return std::nullopt;
    const auto limb_count = static_cast<std::size_t>((high - low + 39) / 9 + 2);
    std::vector<std::int64_t> limbs(limb_count);
    int since_normalized = 0;
    for (const auto& [exponent, w] : buckets_) {
        if (w.low == 0 && w.high == 0) continue;
        const bool negative = w.high < 0;
        auto high_word = static_cast<std::uint64_t>(w.high);
        std::uint64_t low_word = w.low;
        if (negative) {  // the magnitude, in two's complement over both words
            low_word = ~low_word + 1;
            high_word = ~high_word + (low_word == 0 ? 1 : 0);
        }
        const auto offset = static_cast<std::size_t>(exponent - low);
        const std::int64_t multiplier = powers_of_ten[offset % 9];
        const std::vector<std::int64_t> digits = base_billion(high_word, low_word);
        for (std::size_t i = 0; i < digits.size(); ++i) {
            const std::int64_t part = digits[i] * multiplier;  // below 10^17
            limbs[offset / 9 + i] += negative ? -part : part;
        }
        // Each limb has room for 90 parts before it could overflow.
        if (++since_normalized == 64) {
            normalize(limbs);
            since_normalized = 0;
        }
    }
    normalize(limbs);
    const bool negative = limbs.back() < 0;
    if (negative) {
        for (std::int64_t& limb : limbs) limb = -limb;
        normalize(limbs);
    }
    std::size_t top = limbs.size();
    while (top > 0 && limbs[top - 1] == 0) --top;
    if (top == 0) return exact_decimal{"0", 0.0};
    std::string digits = std::to_string(limbs[top - 1]);
    for (std::size_t i = top - 1; i-- > 0;) {
        const std::string limb = std::to_string(limbs[i]);
        digits.append(9 - limb.size(), '0');
        digits += limb;
    }
    long long exponent = low;
    const std::size_t last = digits.find_last_not_of('0');
    exponent += static_cast<long long>(digits.size() - 1 - last);
    digits.erase(last + 1);

    exact_decimal out;
    out.text = written(negative, digits, exponent);
    // fast_float rounds text of any length correctly; past the range it
    // gives the infinity that rounding to nearest gives.
    fast_float::from_chars(out.text.data(), out.text.data() + out.text.size(), out.rounded);
    return out;
}

std::string decimal_sum::missing_reason() const {
    if (!not_decimal_.empty()) return quoted(not_decimal_) + " is not written in decimal";
    return "the numbers span more than " + std::to_string(max_decimal_places) +
           " decimal places";
}

}  // namespace probe
