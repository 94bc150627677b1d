/*
 * Streams a JSON object through a sink piece by piece, counting members and elements so that
 * commas, indents and closing brackets fall where a whole dump would put them. A nested value is
 * dumped alone, then shifted right by its depth.
 */
#include "output/json.h"

#include <cmath>
#include <string>

#include "output/text.h"

namespace probe {
namespace {

// A value as dump(2) writes it `depth` levels down.
std::string nested(const json& value, std::size_t depth) {
    const std::string text = value.dump(2);
    const std::string indent(2 * depth, ' ');
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        out += c;
        if (c == '\n') out += indent;
    }
    return out;
}

}  // namespace

json number_json(double x) { return {{"decimal", shortest_decimal(x)}, {"hex", hexadecimal(x)}}; }

json measure_json(double x, int scale) {
    const double value = std::ldexp(x, scale);
    // JSON has no NaN or infinity, so these become strings. The test follows ldexp because scaling
    // can itself overflow to infinity.
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    return value;
}

void json_writer::key(std::string_view name) {
    out_.write(members_++ == 0 ? "{\n  " : ",\n  ");
    out_.write(json(name).dump());
    out_.write(": ");
}

void json_writer::member(std::string_view name, const json& value) {
    key(name);
    out_.write(nested(value, 1));
}

void json_writer::begin_array(std::string_view name) {
    key(name);
    out_.write("[");
    elements_ = 0;
}

void json_writer::element(const json& value) {
    out_.write(elements_++ == 0 ? "\n    " : ",\n    ");
    out_.write(nested(value, 2));
}

// With no element written the line was never broken, so the array closes as [].
void json_writer::end_array() { out_.write(elements_ == 0 ? "]" : "\n  ]"); }

void json_writer::end() { out_.write(members_ == 0 ? "{}\n" : "\n}\n"); }

}  // namespace probe
