#include "input/binary_stream.h"

namespace probe {

// POSIX streams never translate bytes.
void use_binary_mode(std::FILE* /*stream*/) {}

}  // namespace probe
