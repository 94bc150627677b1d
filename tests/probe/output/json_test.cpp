// JSON: one form for every measure that has no finite value, and a writer
// that streams exactly the document nlohmann-json writes whole.
#include "output/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "output/sink.h"

namespace {

using namespace probe;

// Checks how measures become JSON and that json_writer, given members and array elements one at a
// time, produces the text of dump(2) plus a newline. A measure may come with a power of two, so
// 1.5 and 2 give 1.5 * 2^2 = 6. Infinities and NaN become strings, because JSON numbers have no
// form for them.
TEST(Json, MeasuresAndNumbers) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(measure_json(-137), json(-137.0));
    EXPECT_EQ(measure_json(1.5, 2), json(6.0));
    EXPECT_EQ(measure_json(1.0, 1024), json("inf"));  // past binary64, scaled
    EXPECT_EQ(measure_json(-inf), json("-inf"));
    EXPECT_EQ(measure_json(std::nan("")), json("nan"));
    EXPECT_EQ(measure_json(-std::nan("")), json("nan"));
    EXPECT_EQ(measure_json(scaled{-1.5, 1}), json(-3.0));
    EXPECT_EQ(number_json(0.1), json({{"decimal", "0.1"}, {"hex", "0x1.999999999999ap-4"}}));
}

TEST(Json, StreamedAsWrittenWhole) {
    const json rows = json::array({json{{"a", 1}}, json{{"b", json::array({1, 2})}}});
    // dump(2) writes an empty array as [] with no line break inside, so the writer can't break the
    // line before the first element comes.
    for (const bool empty_array : {false, true}) {
        json whole;
        whole["count"] = 5;
        whole["rows"] = empty_array ? json::array() : rows;
        whole["last"] = {{"x", "y"}};
        string_sink out;
        json_writer writer(out);
        writer.member("count", 5);
        writer.begin_array("rows");
        if (!empty_array)
            for (const json& row : rows) writer.element(row);
        writer.end_array();
        writer.member("last", {{"x", "y"}});
        writer.end();
        EXPECT_EQ(out.text(), whole.dump(2) + "\n");
    }
    string_sink nothing;
    json_writer(nothing).end();
    EXPECT_EQ(nothing.text(), json::object().dump(2) + "\n");
}

}  // namespace
