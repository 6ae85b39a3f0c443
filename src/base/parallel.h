// Running independent pieces of work on the machine's cores.
#pragma once

#include <cstddef>
#include <functional>

namespace base {

// Calls work(i) once for every i in [0, count), on up to `threads` threads at once (0: one per core),
// the calling thread among them, each claiming the next index as it finishes one; returns when every
// call has ended. When no extra thread can be started the calling thread does all of it. work must not
// throw, and calls for different indexes must not touch the same data. Called from inside another
// parallelFor's work it runs on the calling thread alone.
void parallelFor(std::size_t count, const std::function<void(std::size_t)>& work, unsigned threads = 0);

// The threads parallelFor uses for `count` pieces when asked for 0: one per core, at most count.
unsigned parallelThreads(std::size_t count);

}  // namespace base
