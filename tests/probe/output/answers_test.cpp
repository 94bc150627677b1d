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

// A trace's and a diff's rows, kept between measuring and writing or made
// again, whole, partly (the limit reached on the way) or not at all, give
// the same text: a diff that parts, one that never does, and a trace.
TEST(Trace, RowsKeptOrMadeAgainGiveOneText) {
    std::vector<double> values(3000);
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> uniform(-1, 1);
    for (std::size_t k = 0; k < values.size(); ++k)
        values[k] = std::ldexp(uniform(random), static_cast<int>(k % 90) - 45);
    const auto trace = [&](std::size_t kept) {
        string_sink out;
        write_trace_text(config("ascending/x87-64/recursive"), values, out, 0, kept);
        return out.text();
    };
    const auto diff = [&](const char* a, const char* b, std::size_t kept) {
        string_sink out;
        write_diff_text(config(a), config(b), values, out, kept);
        return out.text();
    };
    const auto operations = [&](std::size_t kept) {
        string_sink out;
        write_operations_text(config("given/xmm/pairwise"), values, out, kept);
        return out.text();
    };
    const std::string whole = trace(std::size_t{1} << 30);
    EXPECT_GT(whole.size(), std::size_t{300000});
    const std::string whole_operations = operations(std::size_t{1} << 30);
    EXPECT_GT(whole_operations.size(), std::size_t{300000});
    for (const std::size_t kept : {std::size_t{0}, std::size_t{4000}}) {
        EXPECT_EQ(trace(kept), whole) << kept;
        EXPECT_EQ(operations(kept), whole_operations) << kept;
        for (const auto& [a, b] : {std::pair{"given/xmm/recursive", "given/x87-53/recursive"},
                                   std::pair{"given/xmm/recursive", "given/x87-64/recursive"}}) {
            EXPECT_EQ(diff(a, b, kept), diff(a, b, std::size_t{1} << 30)) << a << " " << b;
        }
    }
}

}  // namespace
