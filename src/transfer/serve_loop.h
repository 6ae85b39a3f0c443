#pragma once
// The accept loop both LAN servers run: one listening socket on an IPv4 address and port, and a few
// worker threads that each serve one connection at a time. A client that is slow on purpose holds
// one worker for at most the deadlines of http.h (head, body pace, drain), while the others go on
// serving; the handlers take their own locks around whatever state their routes change. Every
// worker looks at the running flag at least every 100 ms; stop shuts down the connections being
// served (ending a receive or send they are blocked in), joins the workers and closes the listener.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace transfer {

class ServeLoop {
public:
    // Serves one accepted connection (time-outs already set); the loop closes it afterwards.
    // Called on several workers at once.
    using Handler = std::function<void(int socket, std::uint32_t peer)>;
    enum class Failure { None, Socket, Listen, Thread };

    static constexpr int kWorkers = 8;
    static constexpr int kBacklog = 16;

    ServeLoop() = default;
    ~ServeLoop() { stop(); }
    ServeLoop(const ServeLoop&) = delete;
    ServeLoop& operator=(const ServeLoop&) = delete;

    // Creates the listener, binds and listens, then starts the workers. On failure nothing stays open.
    Failure start(const std::string& address, std::uint16_t port, Handler handler);
    // A no-op when not started; safe to call repeatedly.
    void stop();
    bool running() const { return running_.load(); }

private:
    void run();

    Handler handler_;
    std::vector<std::thread> workers_;
    std::atomic<bool> running_{false};
    // The connections being served. Guarded so that stop never shuts down a number a worker has
    // already closed and the system may have handed out again.
    std::mutex clientGuard_;
    std::vector<int> clients_;
    int listener_ = -1;
};

}  // namespace transfer
