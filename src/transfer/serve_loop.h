#pragma once
// The accept loop both LAN servers run. One thread owns the listener and every connection whose
// request head has not arrived whole: it reads all of them at once through epoll, each against its
// deadlines (no byte for 5 s, the whole head within 15 s), holding at most `perPeer` of them from
// one address and `pending` in all, and closing the oldest to make room for a new one. Only a
// connection whose head is whole goes to one of a few workers, which runs the server's handler
// (body, route, reply) on a blocking socket with the 5 s time-outs; a connection the handler wants
// drained comes back to the loop thread, so that no worker waits for a client that is slow on
// purpose. The handlers take their own locks around whatever state their routes change.
// stop wakes the loop thread at once, shuts down the connections being served (ending a receive or
// send they are blocked in), joins every thread and closes every socket.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "transfer/http.h"

namespace transfer {

// A connection whose request head has arrived whole.
struct Arrival {
    int socket = -1;
    std::uint32_t peer = 0;   // remote IPv4 address as the socket reports it; 0 when not IPv4
    std::string buffer;       // the head, its blank line, and the body bytes that came with them
    std::size_t headEnd = 0;  // offset just past the blank line
};

// What the loop thread allows the connections it holds (heads arriving, refusals draining). A
// browser opens a handful of connections; 512 in all keeps the descriptors and the buffers of a
// crowd (at most 16 KiB each) within what a desktop program has.
struct LoopLimits {
    std::size_t pending = 512;  // in all: past it the oldest is closed
    std::size_t perPeer = 16;   // heads from one address: past it that address's oldest is closed
    int idleMs = kSocketTimeoutMs;
    int headMs = kHeadDeadlineMs;
    int drainMs = kDrainMs;
    std::size_t drainBytes = kDrainBytes;
};

class ServeLoop {
public:
    // After the handler: close the connection, or half-close it and let the client finish sending
    // (bounded by the drain limits) so that it reads the reply instead of a reset.
    enum class After { Close, Drain };
    // Serves one connection whose head is whole (time-outs set, socket blocking). Called on several
    // workers at once; the loop closes or drains the socket afterwards.
    using Handler = std::function<After(Arrival&)>;
    enum class Failure { None, Socket, Listen, Thread };

    static constexpr int kWorkers = 8;
    // Connections the system queues until the loop thread accepts them. A crowd that reconnects as
    // fast as it is closed can bring hundreds in the moment the loop thread waits for a processor;
    // a full queue drops a new connection's first packet, and the browser tries again only a
    // second later.
    static constexpr int kBacklog = 1024;

    ServeLoop() = default;
    ~ServeLoop() { stop(); }
    ServeLoop(const ServeLoop&) = delete;
    ServeLoop& operator=(const ServeLoop&) = delete;

    // Creates the listener, binds and listens, then starts the threads. headFailure is the whole
    // reply sent to a head that passes the size limit, times out or is cut off by the client.
    // On failure nothing stays open.
    Failure start(const std::string& address, std::uint16_t port, std::string headFailure, Handler handler,
                  LoopLimits limits = {});
    // A no-op when not started; safe to call repeatedly.
    void stop();
    bool running() const { return running_.load(); }

    // Connections the loop thread holds now (heads arriving and drains), and how many it has
    // closed to make room since the start.
    std::size_t held() const { return held_.load(); }
    std::uint64_t evicted() const { return evicted_.load(); }

private:
    struct Held;
    class Reader;

    void work();
    void readHeads();
    void serve(Arrival arrival);

    Handler handler_;
    std::string headFailure_;
    LoopLimits limits_;
    std::thread reader_;
    std::vector<std::thread> workers_;
    std::atomic<bool> running_{false};
    std::atomic<std::size_t> held_{0};
    std::atomic<std::uint64_t> evicted_{0};
    int listener_ = -1;
    int wake_ = -1;  // an eventfd that wakes the loop thread: a stop, or a connection to drain

    // Whole heads waiting for a worker, and connections handed back to be drained.
    std::mutex queueGuard_;
    std::condition_variable queued_;
    std::deque<Arrival> ready_;
    std::vector<int> toDrain_;

    // The connections being served. Guarded so that stop never shuts down a number a worker has
    // already closed and the system may have handed out again.
    std::mutex clientGuard_;
    std::vector<int> clients_;
};

}  // namespace transfer
