/*
 * Asks isatty about the stream's descriptor, and names Ctrl+D.
 */
#include <unistd.h>

#include "input/terminal.h"

namespace probe {

bool is_terminal(std::FILE* stream) { return isatty(fileno(stream)) != 0; }

std::string_view end_of_input_keys() { return "Ctrl+D"; }

}  // namespace probe
