// Work shared with the thread kept for it: every item once, an exception
// from either side thrown to the caller, and work shared from within shared
// work, by two callers at once, and in a forked child.
#include "core/shared_work.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "emulated_cpu.h"

namespace {

using namespace probe;

// Each item of `count` taken once, by thread 0 or 1.
void expect_each_item_once(std::size_t count) {
    std::vector<std::atomic<int>> taken(count);
    share_work(2, count, [&](std::size_t item, unsigned thread) {
        EXPECT_LT(thread, 2U);
        ++taken[item];
    });
    for (std::size_t k = 0; k < count; ++k) ASSERT_EQ(taken[k].load(), 1) << k;
}

TEST(SharedWork, EachItemOnceAndEachFailureThrown) {
    for (const std::size_t count : {0U, 1U, 2U, 1000U}) expect_each_item_once(count);
    EXPECT_THROW(side_by_side(
                     2, [] { throw std::runtime_error("here"); }, [] {}),
                 std::runtime_error);
    EXPECT_THROW(side_by_side(
                     2, [] {}, [] { throw std::runtime_error("there"); }),
                 std::runtime_error);
    // Both ran to their ends all the same, and the next work is shared.
    std::atomic<int> ran{0};
    EXPECT_THROW(side_by_side(
                     2,
                     [&] {
                         ++ran;
                         throw std::runtime_error("here");
                     },
                     [&] { ++ran; }),
                 std::runtime_error);
    EXPECT_EQ(ran.load(), 2);
    expect_each_item_once(1000);
}

TEST(SharedWork, WithinSharedWorkAndFromTwoCallers) {
    std::atomic<int> inner{0};
    side_by_side(
        2,
        [&] {
            side_by_side(
                2, [&] { ++inner; }, [&] { ++inner; });
        },
        [&] {
            side_by_side(
                2, [&] { ++inner; }, [&] { ++inner; });
        });
    EXPECT_EQ(inner.load(), 4);
    std::thread other([] {
        for (int k = 0; k < 200; ++k) expect_each_item_once(64);
    });
    for (int k = 0; k < 200; ++k) expect_each_item_once(64);
    other.join();
}

#ifndef _WIN32
// A child forked after work was shared has no kept thread: it shares its
// own work with one of its own, rather than waiting on its parent's.
TEST(SharedWork, AForkedChildSharesItsWork) {
    if (emulated_cpu::is_tcg())
        GTEST_SKIP() << "qemu-i386 fails an assertion of its own on a thread started in a forked "
                        "child of a process with threads";
    expect_each_item_once(10);
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        alarm(10);  // a child that waits for ever ends here
        std::atomic<int> ran{0};
        for (int k = 0; k < 3; ++k)
            side_by_side(
                2, [&] { ++ran; }, [&] { ++ran; });
        _exit(ran.load() == 6 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}
#endif

}  // namespace
