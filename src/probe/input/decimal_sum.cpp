/*
 * Adds decimal texts exactly and writes their sum out in full. Each text is cut into integers of
 * up to 18 digits, which go into the buckets for their powers of ten; only result() brings the
 * buckets together, in one long base-10^9 integer that it turns into text and rounds once. The
 * first text that is not decimal, or whose exponent is too large, is remembered, and powers too
 * far apart set a flag; after that result() gives nothing and missing_reason() says why.
 */
#include "input/decimal_sum.h"

#include "input/fast_float_adapter.h"

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

#include "common/quoted.h"
#include "input/number.h"

namespace probe {
namespace {

constexpr std::int64_t limb_base = 1'000'000'000;  // a limb holds 9 digits
constexpr int digits_a_chunk = 18;                 // below 2^63, so a chunk adds in one word
// An exponent that reaches this is not kept. Its digits stop being taken there, so the number read
// stays below 4 * 10^10 and cannot overflow.
constexpr long long widest_exponent = 4'000'000'000;

// Moves a bucket to its place within a limb: the bucket 11 above the lowest goes to limb 11 / 9 =
// 1, times 10^2.
constexpr std::array<std::int64_t, 9> powers_of_ten = {
    1, 10, 100, 1'000, 10'000, 100'000, 1'000'000, 10'000'000, 100'000'000};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Floor division, so that a negative limb borrows from the next.
std::int64_t floor_carry(std::int64_t& limb) {
    // Division truncates toward zero: for -1 it gives carry 0 and rest -1, which the branch below
    // turns into carry -1 and limb 999999999.
    std::int64_t carry = limb / limb_base;
    limb %= limb_base;
    if (limb < 0) {
        limb += limb_base;
        --carry;
    }
    return carry;
}

// Leaves each limb but the top one in [0, 10^9), going from the lowest so that carries travel up:
// {-1, 1} becomes {999999999, 0}. The top limb is then negative exactly when the whole number is.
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
    // The digits must not be empty. "251" with exponent -1 has its point after 2 digits, 25.1; "5"
    // with -3 has point -2, so two zeros follow "0.", 0.005; "15" with 30 has point 32, 1.5e31.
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
    // Counted even when the text is then passed over, as any() tells whether numbers came at all.
    ++count_;
    if (!not_decimal_.empty()) return;
    const std::string_view whole = text;
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    } else if (text.starts_with(typeset_minus)) {
        negative = true;
        text.remove_prefix(typeset_minus.size());
    }
    // Hexadecimal text starts with a digit too, so the digit test alone would let it through; `|
    // 0x20` folds X to x.
    const bool hexadecimal = text.size() > 1 && text[0] == '0' && (text[1] | 0x20) == 'x';
    if (text.empty() || hexadecimal || !(is_digit(text[0]) || text[0] == '.')) {
        not_decimal_ = std::string(whole);
        return;
    }
    // One pass: the digits in chunks of 18 from the left (the last one
    // partial), the point, then the exponent.
    chunks_.clear();
    // The point does not end a chunk, so 1234567890123456789012.5 is cut into 123456789012345678
    // and 90125. The partial chunk stands at 10^-1 and the full one, 5 digits further up, at 10^4.
    std::uint64_t chunk = 0;
    int in_chunk = 0;
    const auto take_digits = [&](std::size_t i) {
        for (; i < text.size() && is_digit(text[i]); ++i) {
            chunk = chunk * 10 + static_cast<std::uint64_t>(text[i] - '0');
            if (++in_chunk == digits_a_chunk) {
                chunks_.push_back(chunk);
                chunk = 0;
                in_chunk = 0;
            }
        }
        return i;
    };
    std::size_t i = take_digits(0);
    long long fraction_digits = 0;
    if (i < text.size() && text[i] == '.') {
        const std::size_t fraction = i + 1;
        i = take_digits(fraction);
        fraction_digits = static_cast<long long>(i - fraction);
    }
    long long exponent = 0;
    if (i < text.size()) {  // the reader took the rest as an exponent
        std::string_view e = text.substr(i + 1);
        const bool minus = !e.empty() && e[0] == '-';
        if (!e.empty() && (e[0] == '+' || e[0] == '-')) e.remove_prefix(1);
        for (const char c : e) {
            if (exponent < widest_exponent) exponent = exponent * 10 + (c - '0');
        }
        if (exponent >= widest_exponent) {
            // Past it the exponent is not kept; a zero adds nothing anyway.
            const bool zero = chunk == 0 && std::all_of(chunks_.begin(), chunks_.end(),
                                                        [](std::uint64_t c) { return c == 0; });
            if (!zero && far_exponent_.empty()) far_exponent_ = std::string(whole);
            return;
        }
        if (minus) exponent = -exponent;
    }
    // The last digit stands at 10^exponent; the chunks before it step up.
    exponent -= fraction_digits;
    // Zero digits make no bucket, so a number such as 0e3000 does not widen the span.
    add_digits(negative, chunk, exponent);
    exponent += in_chunk;
    for (std::size_t k = chunks_.size(); k-- > 0;) {
        add_digits(negative, chunks_[k], exponent);
        exponent += digits_a_chunk;
    }
}

void decimal_sum::add_to_new_bucket(wide w, long long exponent) {
    if (too_wide_) return;
    // With no buckets yet, `highest` comes out as lowest_ - 1, so the resize below makes the first
    // one.
    if (buckets_.empty()) lowest_ = exponent;
    const long long highest = lowest_ + static_cast<long long>(buckets_.size()) - 1;
    const long long from = std::min(lowest_, exponent);
    const long long to = std::max(highest, exponent);
    // A span of exactly max_decimal_places still passes. Past it the sum is given up for good:
    // with buckets_ empty, later nonzero numbers come here again and return at the top.
    if (to - from > max_decimal_places) {
        too_wide_ = true;
        buckets_.clear();
        return;
    }
    if (exponent < lowest_) {
        // The buckets move up so that index 0 stays the power lowest_, on which the lookup in
        // add_wide rests.
        buckets_.insert(buckets_.begin(), static_cast<std::size_t>(lowest_ - exponent), wide{});
        lowest_ = exponent;
    } else if (exponent > highest) {
        buckets_.resize(static_cast<std::size_t>(exponent - lowest_ + 1));
    }
    add_to(buckets_[static_cast<std::size_t>(exponent - lowest_)], w);
}

std::optional<exact_decimal> decimal_sum::result() const {
    if (count_ == 0 || !not_decimal_.empty() || !far_exponent_.empty() || too_wide_) {
        return std::nullopt;
    }
    std::size_t first = 0;
    std::size_t last = buckets_.size();
    // A bucket whose numbers cancelled counts as empty too, so 5 and -5 give "0".
    const auto empty = [](const wide& w) { return w.low == 0 && w.high == 0; };
    while (first < last && empty(buckets_[first])) ++first;
    while (last > first && empty(buckets_[last - 1])) --last;
    if (first == last) return exact_decimal{"0", 0.0};
    const long long low = lowest_ + static_cast<long long>(first);
    // A bucket holds up to 39 digits.
    const auto limb_count = (last - first + 39) / 9 + 2;
    std::vector<std::int64_t> limbs(limb_count);
    int since_normalized = 0;
    for (std::size_t k = first; k < last; ++k) {
        const wide& w = buckets_[k];
        if (empty(w)) continue;
        const bool negative = w.high < 0;
        auto high_word = static_cast<std::uint64_t>(w.high);
        std::uint64_t low_word = w.low;
        if (negative) {  // the magnitude, in two's complement over both words
            const std::uint64_t borrow = low_word != 0 ? 1 : 0;
            low_word = 0 - low_word;
            high_word = 0 - high_word - borrow;
        }
        const std::size_t offset = k - first;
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
    // The text needs the magnitude. Negating turns the top limb positive but leaves the lower ones
    // zero or negative, and the second normalize borrows them back into range.
    const bool negative = limbs.back() < 0;
    if (negative) {
        std::transform(limbs.begin(), limbs.end(), limbs.begin(), std::negate<>());
        normalize(limbs);
    }
    std::size_t top = limbs.size();
    while (top > 0 && limbs[top - 1] == 0) --top;
    if (top == 0) return exact_decimal{"0", 0.0};
    // The top limb goes without leading zeros and the lower ones are padded to 9 digits: limbs {7,
    // 1} read 1000000007.
    std::string digits = std::to_string(limbs[top - 1]);
    for (std::size_t i = top - 1; i-- > 0;) {
        const std::string limb = std::to_string(limbs[i]);
        digits.append(9 - limb.size(), '0');
        digits += limb;
    }
    // Trailing zeros move into the exponent. 19.99, 5.01 and 0.1 leave 2500 at 10^-2 and 1 at
    // 10^-1, so the digits are 2510 with exponent -2, then 251 with -1, written 25.1.
    long long exponent = low;
    const std::size_t last_digit = digits.find_last_not_of('0');
    exponent += static_cast<long long>(digits.size() - 1 - last_digit);
    digits.erase(last_digit + 1);

    exact_decimal out;
    out.text = written(negative, digits, exponent);
    // fast_float rounds text of any length correctly; past the range it
    // gives the infinity that rounding to nearest gives.
    out.rounded = fast_float_adapter::nearest_of_text(out.text);
    return out;
}

std::string decimal_sum::missing_reason() const {
    // Empty when nothing stands in the way of a sum, and also when no number was added, though
    // result() gives none then.
    if (!not_decimal_.empty()) return quoted(not_decimal_) + " is not written in decimal";
    if (!far_exponent_.empty()) {
        return quoted(far_exponent_) + " has an exponent too large to write the sum out";
    }
    if (!too_wide_) return {};
    return "the numbers span more than " + std::to_string(max_decimal_places) + " decimal places";
}

}  // namespace probe
