/*
 * Checks that base::parallelFor runs every index once, uses several threads when pieces last long
 * enough, and keeps a nested call on the thread that makes it. The bodies may run at the same
 * time, so they count in atomics and guard their sets of thread ids with a mutex. The results are
 * read right after the call, which relies on it returning only when all pieces are done.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "base/parallel.h"

namespace {

TEST(ParallelFor, CallsEveryIndexExactlyOnceForAnyThreadCount) {
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{1000}}) {
        // Zero threads must still get the work done, and 64 is more than there are pieces for the
        // smaller counts.
        for (const unsigned threads : {0u, 1u, 3u, 64u}) {
            SCOPED_TRACE(testing::Message() << count << " pieces on " << threads << " threads");
            // Sized up front because atomics can be neither copied nor moved.
            std::vector<std::atomic<int>> calls(count);
            base::parallelFor(count, [&](std::size_t i) { calls[i].fetch_add(1); }, threads);
            for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(calls[i].load(), 1) << "index " << i;
        }
    }
}

TEST(ParallelFor, SpreadsLongPiecesOverSeveralThreads) {
    if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one core";
    std::mutex mutex;
    std::set<std::thread::id> seen;
    std::atomic<int> running{0};
    std::atomic<int> overlapped{0};
    base::parallelFor(8, [&](std::size_t) {
        // fetch_add returns the value before the addition, so anything above zero means another
        // piece is still running.
        if (running.fetch_add(1) > 0) overlapped.store(1);
        {
            std::lock_guard<std::mutex> lock(mutex);
            seen.insert(std::this_thread::get_id());
        }
        // Long enough that a second thread claims a piece meanwhile, whatever the machine's load.
        for (int wait = 0; wait < 2000 && overlapped.load() == 0; ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Must come after the wait, or pieces would not be seen to overlap. The wait is bounded,
        // so a run on one thread fails instead of hanging.
        running.fetch_sub(1);
    }, 2);
    EXPECT_EQ(overlapped.load(), 1);
    EXPECT_EQ(seen.size(), 2u);
}

TEST(ParallelFor, ANestedCallRunsOnTheThreadThatMakesIt) {
    std::atomic<int> strays{0};
    std::vector<std::atomic<int>> calls(4 * 16);
    base::parallelFor(4, [&](std::size_t outer) {
        const std::thread::id mine = std::this_thread::get_id();
        base::parallelFor(16, [&](std::size_t inner) {
            if (std::this_thread::get_id() != mine) strays.fetch_add(1);
            // Each pair has its own slot: outer 2 and inner 5 give 37 of 64.
            calls[outer * 16 + inner].fetch_add(1);
        });
    }, 4);
    EXPECT_EQ(strays.load(), 0);
    for (const auto& c : calls) EXPECT_EQ(c.load(), 1);
    // Outside any work again, a call spreads as before.
    std::mutex mutex;
    std::set<std::thread::id> seen;
    if (std::thread::hardware_concurrency() >= 2) {
        std::atomic<int> arrived{0};
        base::parallelFor(2, [&](std::size_t) {
            // Each piece waits for the other to arrive, so one thread cannot quickly finish both.
            arrived.fetch_add(1);
            for (int wait = 0; wait < 2000 && arrived.load() < 2; ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::lock_guard<std::mutex> lock(mutex);
            seen.insert(std::this_thread::get_id());
        }, 2);
        EXPECT_EQ(seen.size(), 2u);
    }
}

}  // namespace
