// Work shared between this thread and one other, for the long passes of a
// large analysis. What is computed never depends on how it was shared: each
// piece of work writes only its own results.
#pragma once

#include <cstddef>
#include <functional>

namespace probe {

// The most threads an analysis uses: no pass of it splits further.
inline constexpr unsigned most_useful_threads = 2;

// Below this many values an analysis takes one thread: starting another
// costs more than it saves.
inline constexpr std::size_t shared_from_values = std::size_t{1} << 20;

// The threads an analysis of `count` values uses when `threads` are asked.
unsigned threads_for(unsigned threads, std::size_t count);

// Calls work(item, thread) once for every item below `count`, on `threads`
// threads (this one, thread 0, and past one thread 1): each takes the next
// item not yet taken. An exception from either is thrown here once both end.
void share_work(unsigned threads, std::size_t count,
                const std::function<void(std::size_t item, unsigned thread)>& work);

// Runs `here` on this thread and `there` on another where `threads` > 1;
// otherwise `here` and then `there`.
void side_by_side(unsigned threads, const std::function<void()>& here,
                  const std::function<void()>& there);

}  // namespace probe
