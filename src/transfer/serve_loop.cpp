#include "transfer/serve_loop.h"

#include <sys/socket.h>

#include "transfer/http.h"

namespace transfer {

namespace {

constexpr int kAcceptSliceMs = 100;

}  // namespace

ServeLoop::Failure ServeLoop::start(const std::string& address, std::uint16_t port, int backlog, Handler handler) {
    stop();
    listener_ = createListener();
    if (listener_ < 0) return Failure::Socket;
    if (!bindAndListen(listener_, address, port, backlog)) {
        closeSocket(listener_);
        listener_ = -1;
        return Failure::Listen;
    }
    handler_ = std::move(handler);
    running_.store(true);
    try {
        thread_ = std::thread(&ServeLoop::run, this);
    } catch (...) {
        running_.store(false);
        closeSocket(listener_);
        listener_ = -1;
        return Failure::Thread;
    }
    return Failure::None;
}

void ServeLoop::stop() {
    running_.exchange(false);
    {
        std::lock_guard<std::mutex> lock(clientGuard_);
        if (client_ >= 0) ::shutdown(client_, SHUT_RDWR);
    }
    if (thread_.joinable()) thread_.join();
    closeSocket(listener_);
    listener_ = -1;
}

void ServeLoop::run() {
    while (running_.load()) {
        if (!readable(listener_, kAcceptSliceMs)) continue;
        std::uint32_t peer = 0;
        const int socket = acceptClient(listener_, peer);
        if (socket < 0) continue;
        {
            std::lock_guard<std::mutex> lock(clientGuard_);
            client_ = socket;
        }
        setTimeouts(socket, kSocketTimeoutMs);
        if (running_.load()) {
            // A failure inside one request (no memory for a large body) ends that connection only.
            try {
                handler_(socket, peer);
            } catch (...) {
            }
        }
        std::lock_guard<std::mutex> lock(clientGuard_);
        client_ = -1;
        closeSocket(socket);
    }
}

}  // namespace transfer
