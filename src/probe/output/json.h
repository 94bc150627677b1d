// How sumprobe writes JSON: nlohmann-json for the values, and a writer that
// streams a document's members and one array's elements exactly as
// nlohmann::ordered_json::dump(2) lays out the whole.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string_view>

#include "core/ulps.h"
#include "output/sink.h"

namespace probe {

using json = nlohmann::ordered_json;

// A binary64 as its shortest decimal and its hexadecimal.
json number_json(double x);

// A measure, x * 2^scale: a JSON number where binary64 holds it, and
// otherwise "inf", "-inf" or "nan", the one form every field uses for those.
json measure_json(double x, int scale = 0);
inline json measure_json(const scaled& x) { return measure_json(x.d, x.scale); }

// A top-level object, written member by member; end() closes it and the line.
class json_writer {
public:
    explicit json_writer(sink& out) : out_(out) {}

    void member(std::string_view name, const json& value);
    // An array member whose elements come one at a time.
    void begin_array(std::string_view name);
    void element(const json& value);
    void end_array();
    void end();

private:
    void key(std::string_view name);

    sink& out_;
    std::size_t members_ = 0;
    std::size_t elements_ = 0;
};

}  // namespace probe
