#include <io.h>

#include "input/terminal.h"

namespace probe {

bool is_terminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

// The console ends a line of input with Ctrl+Z on a line of its own.
std::string_view end_of_input_keys() { return "Ctrl+Z and Enter"; }

}  // namespace probe
