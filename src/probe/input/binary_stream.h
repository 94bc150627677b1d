#pragma once

#include <cstdio>

namespace probe {

// Makes a stream pass bytes unchanged, as binary input needs.
void use_binary_mode(std::FILE* stream);

}  // namespace probe
