// Configuration names: read back as written, refused with the reason, and
// the default rows.
#include "core/configuration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using namespace probe;

// Each name goes through parse_configuration and back out of name_of, so a spelling changed on one
// side alone fails here. The seed 18446744073709551615 is 2^64 - 1, which would not print back if
// it were cut to fewer bits or read as signed.
TEST(ConfigurationNames, ReadBackAsWritten) {
    for (const std::string name :
         {"given/xmm/recursive", "abs-ascending/x87-64/recursive", "given/xmm/pairwise",
          "shuffled:18446744073709551615/float/lanes:16", "descending/x87-64-spill/recursive",
          "reversed/float/neumaier", "abs-descending/xmm/kahan", "ascending/x87-24/recursive",
          "given/xmm-ftz/gcc-avx512", "abs-ascending/xmm/clang-sse2-aligned"}) {
        const parsed_configuration parsed = parse_configuration(name);
        // Ends the test at the first name refused, since the next line dereferences the optional.
        ASSERT_TRUE(parsed.config) << name << ": " << parsed.error;
        EXPECT_EQ(name_of(*parsed.config), name);
    }
}

TEST(ConfigurationNames, RefusedWithTheReason) {
    // Each reason is only a fragment of the message, looked for anywhere in it. The last case
    // pairs an x87 unit with a compiled loop and expects the x87 reason, not the one about double
    // arrays.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"given/xmm", "is not ORDER/UNIT/METHOD"},
        {"given/xmm/recursive/x", "is not ORDER/UNIT/METHOD"},
        {"sorted/xmm/recursive", "unknown order 'sorted'"},
        {"shuffled:/xmm/recursive", "is not a whole number"},
        {"shuffled:-1/xmm/recursive", "is not a whole number"},
        {"given/sse/recursive", "unknown unit 'sse'"},
        {"given/xmm/lanes:3", "has no 2, 4, 8 or 16 lanes"},
        {"given/xmm/fast", "unknown method 'fast'"},
        {"given/x87-64/pairwise", "the x87 units take only the recursive method"},
        {"given/x87-64-spill/lanes:2", "the x87 units take only the recursive method"},
        {"given/float/gcc-avx2", "the compiled loops sum double arrays"},
        {"given/x87-64/clang-sse2", "the x87 units take only the recursive method"},
    };
    for (const auto& [name, reason] : cases) {
        const parsed_configuration parsed = parse_configuration(name);
        EXPECT_FALSE(parsed.config) << name;
        EXPECT_NE(parsed.error.find(reason), std::string::npos) << name << ": " << parsed.error;
    }
}

TEST(ConfigurationNames, DefaultRows) {
    const std::vector<configuration> rows = default_configurations();
    std::vector<std::string> names(rows.size());
    std::transform(rows.begin(), rows.end(), names.begin(), name_of);
    // 21 is three units in six orders, 18 rows, then three more methods on given/xmm. Row 6 opens
    // the second unit and row 17 closes the third; the analysis plan's tests rely on these
    // positions.
    ASSERT_EQ(names.size(), 21u);
    EXPECT_EQ(names.front(), "given/xmm/recursive");
    EXPECT_EQ(names[6], "given/x87-64/recursive");
    EXPECT_EQ(names[17], "abs-descending/x87-53/recursive");
    EXPECT_EQ(names.back(), "given/xmm/neumaier");
}
}  // namespace
