#include "core/shared_work.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include "core/forking.h"

namespace probe {
namespace {

// One thread kept for the process's shared work, asleep between pieces. A
// thread made afresh for each piece starts on its maker's processor, and a
// third of the time both ran there for the first few milliseconds, which
// is most of a short pass; a kept thread, woken, goes to the idle one.
// Never destroyed: at exit the thread is still waiting on it.
struct helper {
    std::mutex m;
    std::condition_variable cv;
    bool waiting = false;                         // once it waits for its first piece
    bool held = false;                            // by a caller, for one piece at a time
    const std::function<void()>* work = nullptr;  // until it is done
    std::exception_ptr failed;

    void serve() {
        for (;;) {
            std::unique_lock lock(m);
            if (!waiting) {
                waiting = true;
                cv.notify_all();
            }
            cv.wait(lock, [&] { return work != nullptr; });
            const std::function<void()>* const w = work;
            lock.unlock();
            std::exception_ptr f;
            try {
                (*w)();
            } catch (...) {
                f = std::current_exception();
            }
            lock.lock();
            work = nullptr;
            failed = f;
            cv.notify_all();
        }
    }
};

// The helper and what guards its making; a forked child has neither's
// thread, and makes both again.
std::mutex* making = new std::mutex;
helper* kept = nullptr;
bool none_to_be_had = false;
bool forks_reset = false;  // a child inherits this, with the parent's reset

void forget_in_child() {
    making = new std::mutex;
    kept = nullptr;
    none_to_be_had = false;
}

helper* the_helper() {
    const std::lock_guard lock(*making);
    if (kept == nullptr && !none_to_be_had) {
        auto* h = new helper;
        try {
            std::thread([h] { h->serve(); }).detach();
            if (!forks_reset) on_fork_child(forget_in_child);
            forks_reset = true;
            kept = h;
            // Its first piece wakes it, and a thread woken goes to an idle
            // processor, where a new one starts on its maker's.
            std::unique_lock wait(h->m);
            h->cv.wait(wait, [&] { return h->waiting; });
        } catch (const std::system_error&) {
            delete h;
            none_to_be_had = true;
        }
    }
    return kept;
}

// `there` on the helper while `here` runs on this thread; false, and
// neither run, where the helper is busy (another caller's piece, or this
// call made from within one) or none can be had.
bool on_helper(const std::function<void()>& here, const std::function<void()>& there) {
    helper* const h = the_helper();
    if (h == nullptr) return false;
    {
        const std::lock_guard lock(h->m);
        if (h->held) return false;
        h->held = true;
        h->work = &there;
    }
    h->cv.notify_all();
    std::exception_ptr failed_here;
    try {
        here();
    } catch (...) {
        failed_here = std::current_exception();
    }
    std::exception_ptr failed_there;
    {
        std::unique_lock lock(h->m);
        h->cv.wait(lock, [&] { return h->work == nullptr; });
        failed_there = h->failed;
        h->failed = nullptr;
        h->held = false;
    }
    if (failed_here) std::rethrow_exception(failed_here);
    if (failed_there) std::rethrow_exception(failed_there);
    return true;
}

}  // namespace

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
    if (on_helper(here, there)) return;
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
