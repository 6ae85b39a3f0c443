#include "transfer/serve_loop.h"

#include <algorithm>
#include <sys/epoll.h>
#include <sys/socket.h>

#include "transfer/http.h"

namespace transfer {

namespace {

constexpr int kAcceptSliceMs = 100;

}  // namespace

ServeLoop::Failure ServeLoop::start(const std::string& address, std::uint16_t port, Handler handler) {
    stop();
    listener_ = createListener();
    if (listener_ < 0) return Failure::Socket;
    if (!bindAndListen(listener_, address, port, kBacklog)) {
        closeSocket(listener_);
        listener_ = -1;
        return Failure::Listen;
    }
    handler_ = std::move(handler);
    running_.store(true);
    try {
        for (int i = 0; i < kWorkers; ++i) workers_.emplace_back(&ServeLoop::run, this);
    } catch (...) {
        stop();
        return Failure::Thread;
    }
    return Failure::None;
}

void ServeLoop::stop() {
    running_.exchange(false);
    {
        std::lock_guard<std::mutex> lock(clientGuard_);
        for (const int client : clients_) ::shutdown(client, SHUT_RDWR);
    }
    for (std::thread& worker : workers_) {
        if (worker.joinable()) worker.join();
    }
    workers_.clear();
    closeSocket(listener_);
    listener_ = -1;
}

void ServeLoop::run() {
    // Each worker waits on the listener through an epoll set of its own, registered as exclusive:
    // a new connection wakes one idle worker rather than all of them, and busy workers are not
    // waiting, so the connection goes to one that is free.
    const int waiter = ::epoll_create1(EPOLL_CLOEXEC);
    epoll_event interest{};
    interest.events = EPOLLIN | EPOLLEXCLUSIVE;
    const bool exclusive = waiter >= 0 && ::epoll_ctl(waiter, EPOLL_CTL_ADD, listener_, &interest) == 0;
    while (running_.load()) {
        if (exclusive) {
            epoll_event ready{};
            if (::epoll_wait(waiter, &ready, 1, kAcceptSliceMs) <= 0) continue;
        } else if (!readable(listener_, kAcceptSliceMs)) {
            continue;
        }
        // The listener is non-blocking: a worker that loses the race for a connection waits again.
        std::uint32_t peer = 0;
        const int socket = acceptClient(listener_, peer);
        if (socket < 0) continue;
        {
            std::lock_guard<std::mutex> lock(clientGuard_);
            clients_.push_back(socket);
        }
        setTimeouts(socket, kSocketTimeoutMs);
        // Checked after the socket is listed: a stop that began since has either shut it down
        // or cleared the flag before this load.
        if (running_.load()) {
            // A failure inside one request (no memory for a large body) ends that connection only.
            try {
                handler_(socket, peer);
            } catch (...) {
            }
        }
        std::lock_guard<std::mutex> lock(clientGuard_);
        clients_.erase(std::find(clients_.begin(), clients_.end(), socket));
        closeSocket(socket);
    }
    closeSocket(waiter);
}

}  // namespace transfer
