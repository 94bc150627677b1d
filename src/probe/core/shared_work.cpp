#include "core/shared_work.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>
#include <thread>

namespace probe {

unsigned threads_for(unsigned threads, std::size_t count) {
    return count < shared_from_values ? 1 : std::clamp(threads, 1U, most_useful_threads);
}

void side_by_side(unsigned threads, const std::function<void()>& here,
                  const std::function<void()>& there) {
    if (threads < 2) {
        here();
        there();
        return;
    }
    std::exception_ptr failed_there;
    std::thread other;
    try {
        other = std::thread([&] {
            try {
                there();
            } catch (...) {
                failed_there = std::current_exception();
            }
        });
    } catch (const std::system_error&) {
        // No thread to be had: the work is the same on this one.
        here();
        there();
        return;
    }
    std::exception_ptr failed_here;
    try {
        here();
    } catch (...) {
        failed_here = std::current_exception();
    }
    other.join();
    if (failed_here) std::rethrow_exception(failed_here);
    if (failed_there) std::rethrow_exception(failed_there);
}

void share_work(unsigned threads, std::size_t count,
                const std::function<void(std::size_t, unsigned)>& work) {
    std::atomic<std::size_t> next{0};
    const auto take = [&](unsigned thread) {
        for (std::size_t item; (item = next.fetch_add(1)) < count;) work(item, thread);
    };
    side_by_side(
        std::min(threads, count < 2 ? 1U : most_useful_threads), [&] { take(0); },
        [&] { take(1); });
}

}  // namespace probe
