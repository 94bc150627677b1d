// How every message quotes a name or value that the user gave: 'text'.
#pragma once

#include <string>
#include <string_view>

namespace probe {

// Built by appending: GCC 12 warns falsely on chains of operator+ here.
inline std::string quoted(std::string_view text) {
    std::string out(1, '\'');
    out.append(text);
    out += '\'';
    return out;
}

}  // namespace probe
