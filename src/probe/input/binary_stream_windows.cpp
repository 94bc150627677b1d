#include <fcntl.h>
#include <io.h>

#include "input/binary_stream.h"

namespace probe {

// The C runtime opens standard input in text mode, which would turn CR LF
// into LF and stop at Ctrl+Z.
void use_binary_mode(std::FILE* stream) { _setmode(_fileno(stream), _O_BINARY); }

}  // namespace probe
