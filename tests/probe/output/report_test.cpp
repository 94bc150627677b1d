// The report in its three formats renders the measures core computed, each
// in its own way: ulps where they read best in the table, every measure in
// JSON and CSV, and one form for values that have none.
#include "output/report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/analysis.h"
#include "core/configuration.h"
#include "input/notes.h"
#include "probe/configurations.h"

namespace {

using namespace probe;

using probe::test_values::named;

// The table's line that starts with `first`, its runs of blanks folded.
std::string line_of(const std::string& text, const std::string& first) {
    const auto start = text.find("\n" + first + " ");
    EXPECT_NE(start, std::string::npos) << text;
    std::string out;
    for (std::size_t i = start + 1; i < text.size() && text[i] != '\n'; ++i) {
        if (text[i] != ' ' || (!out.empty() && out.back() != ' ')) out += text[i];
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

struct report_case {
    const char* what;
    std::vector<double> values;
    std::string header;       // the table's header line, blanks folded
    std::string text_row;     // given/xmm/recursive's cells, blanks folded
    std::string result_line;  // its result's line in the table of results
    nlohmann::json error;     // JSON's error of that row
    std::string csv_row;
};

TEST(Report, EachFormatRendersTheRowsMeasures) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const report_case cases[] = {
        {"sumorder's values: all lost, in 137's ulps",
         {1e20, 17, -10, 130, -1e20},
         "configuration result error ulp bound ulp",
         "given/xmm/recursive 0 -4.82e+15 3.13e+18",
         "0 0x0p+0 -1 1",
         -137,
         "given/xmm/recursive,0,0x0p+0,-137,-4820258976169984,-1,"},
        {"a sum that cancels to 0: absolute errors",
         {1, -1},
         "configuration result error bound",
         "given/xmm/recursive 0 0 2.22e-16",
         "0 0x0p+0 0 1",
         0,
         "given/xmm/recursive,0,0x0p+0,0,0,0,2.220446049252333e-16,"},
        {"an infinite exact sum: no bound",
         {inf, 1},
         "configuration result error bound",
         "given/xmm/recursive inf 0 -",
         "inf inf 0 1",
         0,
         "given/xmm/recursive,inf,inf,0,0,0,nan,nan,"},
    };
    for (const report_case& c : cases) {
        SCOPED_TRACE(c.what);
        const analysis a = analyse(c.values, named({"given/xmm/recursive"}));
        const input_notes notes;
        const std::string text = text_report(a, notes);
        EXPECT_EQ(line_of(text, "configuration"), c.header);
        EXPECT_EQ(line_of(text, "given/xmm/recursive"), c.text_row);
        EXPECT_EQ(line_of(text, "result"), "result hex relative rows");
        EXPECT_EQ(line_of(text, c.result_line.substr(0, c.result_line.find(' '))), c.result_line);

        const auto doc = nlohmann::json::parse(json_report(a, notes));
        const auto& row = doc["rows"][0];
        EXPECT_EQ(row["error"], c.error);
        const measures& m = a.rows[0].measured;
        if (std::isfinite(a.exact)) {
            EXPECT_EQ(row["bound"], std::ldexp(m.bound.d, m.bound.scale));
            EXPECT_EQ(row["bound_ulp"], std::ldexp(m.bound_ulp.d, m.bound_ulp.scale));
        } else {
            EXPECT_EQ(row["bound"], "nan");
            EXPECT_EQ(row["bound_ulp"], "nan");
        }
        EXPECT_EQ(row["error_ulp"], std::ldexp(m.error_ulp.d, m.error_ulp.scale));

        const std::string csv = csv_report(a, notes);
        const auto line = csv.find("\r\n") + 2;
        EXPECT_EQ(csv.substr(line, c.csv_row.size()), c.csv_row);
    }
}

// A row that a theorem copies from another row of the report is counted
// under the table, not repeated; where the theorem does not hold (a sum
// past binary64's range), the row is there.
TEST(Report, RowsATheoremCopiesAreCountedNotRepeated) {
    const auto configs = named({"given/xmm/recursive", "reversed/xmm/recursive",
                                "given/x87-53/recursive", "reversed/x87-53/recursive"});
    const std::string copied =
        text_report(analyse(std::vector<double>{1e20, 17, -1e20}, configs), {});
    EXPECT_EQ(copied.find("x87-53/recursive"), std::string::npos) << copied;
    EXPECT_NE(copied.find("\nnot shown    2 x87-53 rows, each the same as its xmm row\n"),
              std::string::npos)
        << copied;
    EXPECT_NE(copied.find(" in 4 rows\n"), std::string::npos) << copied;

    constexpr double largest = std::numeric_limits<double>::max();
    const std::string apart =
        text_report(analyse(std::vector<double>{largest, largest, -largest}, configs), {});
    EXPECT_EQ(line_of(apart, "given/x87-53/recursive").substr(0, 47),
              "given/x87-53/recursive 1.7976931348623157e+308 ");
    EXPECT_EQ(apart.find("not shown"), std::string::npos) << apart;
}

TEST(Report, ConditionAndNotes) {
    const analysis a =
        analyse(std::vector<double>{1e20, 17, -10, 130, -1e20}, named({"given/xmm/recursive"}));
    input_notes notes;
    notes.rounded = 2;
    notes.subnormal = 1;
    const std::string text = text_report(a, notes);
    EXPECT_NE(text.find("condition    1.46e+18\n"), std::string::npos) << text;
    EXPECT_NE(text.find("input        2 values not exactly representable, rounded on input; "
                        "1 subnormal\n"),
              std::string::npos)
        << text;
    const auto doc = nlohmann::json::parse(json_report(a, notes));
    EXPECT_EQ(doc["condition_number"], 2e20 / 137);
    EXPECT_EQ(doc["notes"]["rounded"], 2);
    // An exact sum of 0 is infinitely ill-conditioned, in one form in both.
    const analysis zero = analyse(std::vector<double>{1, -1}, named({"given/xmm/recursive"}));
    EXPECT_NE(text_report(zero, {}).find("condition    inf\n"), std::string::npos);
    EXPECT_EQ(nlohmann::json::parse(json_report(zero, {}))["condition_number"], "inf");
}

}  // namespace
