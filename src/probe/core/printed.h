// A value as a program printed it: with a fixed number of decimals (%f,
// %.2f) or of significant digits (%e, %g), too few to name one binary64.
// A result matches it when, printed the same way, it reads the same.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace probe {

struct printed_form {
    enum class style { decimals, significant };
    style kind = style::decimals;
    int digits = 0;    // decimals after the point, or significant digits
    std::string text;  // as the user wrote it
};

// The form of a decimal `text` of fewer than 17 significant digits;
// nothing for hexadecimal, inf, nan, or 17 digits and more, which name one
// binary64 and match exactly.
std::optional<printed_form> printed_form_of(std::string_view text);

// Whether `x`, printed in `form` (correctly rounded, as glibc's printf
// and std::to_chars print), reads as the form's text.
bool reads_as(double x, const printed_form& form);

// "6 decimals", "3 significant digits".
std::string describe(const printed_form& form);

}  // namespace probe
