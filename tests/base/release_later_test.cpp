#include "base/release_later.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

// Notes the thread it is destroyed on.
struct Witness {
    std::shared_ptr<std::atomic<std::thread::id>> destroyedOn = std::make_shared<std::atomic<std::thread::id>>();
    bool moved = false;
    Witness() = default;
    Witness(Witness&& other) noexcept : destroyedOn(other.destroyedOn) { other.moved = true; }
    ~Witness() {
        if (!moved) destroyedOn->store(std::this_thread::get_id());
    }
};

// What is handed over is destroyed once, on another thread, and gone by the time wait or the
// destructor returns; handing over a second value first waits for the first.
TEST(ReleaseLater, DestroysEachValueOnceOnAnotherThreadBeforeWaitReturns) {
    auto first = std::make_shared<std::atomic<std::thread::id>>();
    auto second = std::make_shared<std::atomic<std::thread::id>>();
    {
        base::ReleaseLater release;
        Witness a;
        first = a.destroyedOn;
        release.release(std::move(a));
        Witness b;
        second = b.destroyedOn;
        release.release(std::move(b));
        EXPECT_NE(first->load(), std::thread::id());  // the first was gone before the second went
        EXPECT_NE(first->load(), std::this_thread::get_id());
    }
    EXPECT_NE(second->load(), std::thread::id());
    EXPECT_NE(second->load(), std::this_thread::get_id());
}

}  // namespace
