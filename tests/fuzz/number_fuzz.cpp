// The number reader against MPFR, an independent correctly rounded
// conversion: every text the reader takes must be the value MPFR reads,
// rounded to binary64 with its subnormals, and exact exactly when MPFR's
// rounding was. (glibc's strtod would not do: it rounds some hexadecimal
// subnormals wrongly, as 0x0CCCCCCCCCCCCCCp-1078.) The reader's inline
// lane must read every prefix as the full parser does.
#include <mpfr.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "input/number.h"
#include "input/number_fast.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

// MPFR's reading of `text`, as binary64: the value, whether it was exact,
// and whether MPFR took the whole text.
struct reference {
    double value = 0;
    bool exact = false;
    bool whole = false;
};

reference read_with_mpfr(const std::string& text) {
    mpfr_set_emin(-1073);  // binary64's range, subnormals included
    mpfr_set_emax(1024);
    mpfr_t x;
    mpfr_init2(x, 53);
    char* end = nullptr;
    int ternary = mpfr_strtofr(x, text.c_str(), &end, 0, MPFR_RNDN);
    ternary = mpfr_subnormalize(x, ternary, MPFR_RNDN);
    reference r;
    r.whole = end == text.c_str() + text.size();
    r.value = mpfr_get_d(x, MPFR_RNDN);
    r.exact = ternary == 0 && !mpfr_nan_p(x) ? true : mpfr_nan_p(x) != 0;
    mpfr_clear(x);
    return r;
}

// MPFR reads an exponent of more digits than its own exponent type holds
// as an overflow either way; the reader takes such exponents as they are.
bool exponent_too_long(const std::string& text) {
    const bool hex = text.find_first_of("xX") != std::string::npos;
    const auto mark = text.find_last_of(hex ? "pP" : "eE");
    if (mark == std::string::npos) return false;
    std::size_t digits = 0;  // leading zeros aside
    for (std::size_t i = mark + 1; i < text.size(); ++i) {
        if (text[i] >= '1' && text[i] <= '9') ++digits;
        if (text[i] == '0' && digits > 0) ++digits;
    }
    return digits > 15;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::size_t full_length = 0;
    std::size_t fast_length = 0;
    const probe::number full = probe::parse_number_prefix(text, full_length);
    const probe::number fast = probe::parse_number_prefix_fast(text, fast_length);
    require(fast.status == full.status);
    if (full.status != probe::number_status::not_a_number) {
        require(fast_length == full_length);
        require(std::bit_cast<std::uint64_t>(fast.value) ==
                    std::bit_cast<std::uint64_t>(full.value) ||
                (std::isnan(fast.value) && std::isnan(full.value)));
        require(fast.exact == full.exact && fast.underflowed == full.underflowed);
        require(fast.written.known == full.written.known &&
                fast.written.negative == full.written.negative &&
                fast.written.significand == full.written.significand &&
                fast.written.exponent == full.written.exponent);
    }
    const probe::number n = probe::parse_number(text);
    if (n.status == probe::number_status::not_a_number) return 0;
    if (text.find('\0') != std::string::npos) std::abort();  // never a number
    // MPFR reads '-' where the reader also takes U+2212.
    // The sign's last byte becomes '-' (GCC 12 warns falsely on replace here).
    std::string ascii = text;
    if (text.starts_with("\xE2\x88\x92")) {
        ascii = text.substr(2);
        ascii[0] = '-';
    }
    if (exponent_too_long(ascii)) {
        // Past any range either way: too large, or a zero that underflowed.
        require(n.status == probe::number_status::too_large || (n.value == 0 && n.underflowed) ||
                n.value == 0);
        return 0;
    }
    const reference r = read_with_mpfr(ascii);
    require(r.whole);
    if (n.status == probe::number_status::too_large) {
        require(std::isinf(r.value));
        return 0;
    }
    if (std::isnan(n.value)) {
        require(std::isnan(r.value));
        return 0;
    }
    require(n.value == r.value && std::signbit(n.value) == std::signbit(r.value));
    if (!std::isinf(n.value)) require(n.exact == r.exact);
    require(n.underflowed == (n.value == 0 && !r.exact));
    return 0;
}
