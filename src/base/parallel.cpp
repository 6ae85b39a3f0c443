#include "base/parallel.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

namespace base {

namespace {

// Set on the threads running a parallelFor's work: a call made from inside that work runs on its
// own thread, so that nested calls (a folder of notes, each with many frames) do not multiply the
// threads beyond the cores.
thread_local bool inParallelWork = false;

}  // namespace

unsigned parallelThreads(std::size_t count) {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return static_cast<unsigned>(std::min<std::size_t>(cores, std::max<std::size_t>(count, 1)));
}

void parallelFor(std::size_t count, const std::function<void(std::size_t)>& work, unsigned threads) {
    if (count == 0) return;
    if (threads == 0) threads = parallelThreads(count);
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, count));
    if (inParallelWork || threads <= 1) {
        for (std::size_t i = 0; i < count; ++i) work(i);
        return;
    }
    std::atomic<std::size_t> next{0};
    const auto drain = [&] {
        inParallelWork = true;
        for (std::size_t i = next.fetch_add(1, std::memory_order_relaxed); i < count;
             i = next.fetch_add(1, std::memory_order_relaxed)) {
            work(i);
        }
        inParallelWork = false;
    };
    std::vector<std::thread> helpers;
    helpers.reserve(threads > 0 ? threads - 1 : 0);
    for (unsigned t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back(drain);
        } catch (const std::exception&) {
            break;  // fewer helpers: the ones started and this thread share what is left
        }
    }
    drain();
    for (std::thread& helper : helpers) helper.join();
}

}  // namespace base
