#pragma once
// The accept loop both LAN servers run: one listening socket on an IPv4 address and port, and one
// worker thread that serves one connection at a time. The worker looks at the running flag at least
// every 100 ms; stop shuts down the connection being served (ending a receive or send it is blocked
// in), joins the worker and closes the listener.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace transfer {

class ServeLoop {
public:
    // Serves one accepted connection (time-outs already set); the loop closes it afterwards.
    using Handler = std::function<void(int socket, std::uint32_t peer)>;
    enum class Failure { None, Socket, Listen, Thread };

    ServeLoop() = default;
    ~ServeLoop() { stop(); }
    ServeLoop(const ServeLoop&) = delete;
    ServeLoop& operator=(const ServeLoop&) = delete;

    // Creates the listener, binds and listens, then starts the worker. On failure nothing stays open.
    Failure start(const std::string& address, std::uint16_t port, int backlog, Handler handler);
    // A no-op when not started; safe to call repeatedly.
    void stop();
    bool running() const { return running_.load(); }

private:
    void run();

    Handler handler_;
    std::thread thread_;
    std::atomic<bool> running_{false};
    // The connection being served. Guarded so that stop never shuts down a number the worker has
    // already closed and the system may have handed out again.
    std::mutex clientGuard_;
    int client_ = -1;
    int listener_ = -1;
};

}  // namespace transfer
