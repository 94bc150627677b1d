// The element types of binary input, as --binary names them.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace probe {

// A new type needs its place in size_of, big_endian, type_name and binary_types; size_of gives 8
// to whatever it does not list.
enum class binary_type { f64, f32, f64be, f32be };

inline constexpr std::size_t size_of(binary_type type) {
    return type == binary_type::f32 || type == binary_type::f32be ? 4 : 8;
}

inline constexpr bool big_endian(binary_type type) {
    return type == binary_type::f64be || type == binary_type::f32be;
}

inline constexpr std::string_view type_name(binary_type type) {
    switch (type) {
        case binary_type::f64:
            return "f64";
        case binary_type::f32:
            return "f32";
        case binary_type::f64be:
            return "f64be";
        case binary_type::f32be:
            return "f32be";
    }
    // Reached only by a value that is none of the enumerators.
    return {};
}

// binary_type_named searches this list, so a type left out of it cannot be found by name.
inline constexpr std::array binary_types = {binary_type::f64, binary_type::f32, binary_type::f64be,
                                            binary_type::f32be};

// The match is exact, case included: "f32be" is found, "F32" gives nullopt.
inline constexpr std::optional<binary_type> binary_type_named(std::string_view name) {
    const auto* found = std::find_if(binary_types.begin(), binary_types.end(),
                                     [name](binary_type type) { return name == type_name(type); });
    if (found == binary_types.end()) return std::nullopt;
    return *found;
}

}  // namespace probe
