// A number written with a decimal comma or grouped digits, as the number
// reader takes it: "1.234,5" with --decimal-comma and --thousands . is
// "1234.5". Nothing is guessed: a separator the person did not name, or
// one out of place, is refused with the reason.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace probe {

// The characters that may group digits; a blank separates values instead.
inline constexpr std::string_view thousands_separators = ",.'_";

// `token` with the grouping separator `thousands` (0: none) taken out of
// its integer part, where it must group the digits in threes, and the
// decimal comma made a point; or none, with `why` said.
std::optional<std::string> plain_number(std::string_view token, bool decimal_comma, char thousands,
                                        std::string& why);

}  // namespace probe
