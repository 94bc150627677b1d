// Whether values are typed at a terminal, and how a person ends them there.
#pragma once

#include <cstdio>
#include <string_view>

namespace probe {

bool is_terminal(std::FILE* stream);

// The keys that end the input at this platform's terminal.
std::string_view end_of_input_keys();

}  // namespace probe
