// The answers as written: a streamed document is the one written whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/configuration.h"
#include "output/answers.h"
#include "output/json.h"
#include "output/sink.h"

namespace {

using namespace probe;

const std::vector<double> sumorder_values = {1e20, 17, -10, 130, -1e20};

configuration config(const std::string& name) { return *parse_configuration(name).config; }

// A trace's text and JSON are written a step at a time; the JSON must be the
// document nlohmann-json would write whole.
TEST(Trace, StreamedJsonIsTheWholeDocument) {
    for (const char* name : {"given/x87-64/recursive", "abs-descending/float/recursive"}) {
        string_sink streamed;
        write_trace_json(config(name), sumorder_values, streamed);
        const json whole = json::parse(streamed.text());
        EXPECT_EQ(streamed.text(), whole.dump(2) + "\n") << name;
        EXPECT_EQ(whole["steps"].size(), sumorder_values.size());
    }
    string_sink diff;
    write_diff_json(config("given/x87-64/recursive"), config("given/xmm/recursive"),
                    sumorder_values, diff);
    EXPECT_EQ(diff.text(), json::parse(diff.text()).dump(2) + "\n");
}

}  // namespace
