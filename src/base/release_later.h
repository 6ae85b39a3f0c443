// Giving back a large value's memory on a worker: freeing the frames of a long note takes seconds
// (tens of thousands of mappings), which the thread that let go of it should not wait for.
#pragma once

#include <system_error>
#include <thread>
#include <utility>

namespace base {

// Destroys what it is handed on a thread of its own, one value at a time: handing over another
// waits for the previous one to be gone, and so does the destructor, so nothing outlives its owner.
class ReleaseLater {
public:
    ReleaseLater() = default;
    ReleaseLater(const ReleaseLater&) = delete;
    ReleaseLater& operator=(const ReleaseLater&) = delete;
    ~ReleaseLater() { wait(); }

    template <class T>
    void release(T value) {
        wait();
        try {
            worker_ = std::thread([kept = std::move(value)]() mutable { T gone = std::move(kept); });
        } catch (const std::system_error&) {
            // No thread to be had: the value is destroyed here, as it would have been anyway.
        }
    }

    // Returns once whatever was handed over is destroyed.
    void wait() {
        if (worker_.joinable()) worker_.join();
    }

private:
    std::thread worker_;
};

}  // namespace base
