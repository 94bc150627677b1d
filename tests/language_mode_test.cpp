// The project is built as standard C++, without GNU extensions: -std=c++20,
// under which the compiler defines __STRICT_ANSI__ (-std=gnu++20 does not).
#include <gtest/gtest.h>

namespace {

#ifdef __STRICT_ANSI__
constexpr bool strict_standard = true;
#else
constexpr bool strict_standard = false;
#endif

TEST(LanguageMode, StandardCxxWithoutGnuExtensions) {
    EXPECT_TRUE(strict_standard) << "compiled with -std=gnu++20";
}

}  // namespace
