#pragma once
// Clients that try to hold a LAN server busy, for loopback tests and benchmarks of its deadlines
// and limits: each one connects from a 127.0.0.0/8 address of its own or shared with others, sends
// an opening, then trickles bytes (or nothing) and reconnects shortly after the server closes. Every
// client stops when asked, and by itself when its time limit ends; every wait inside is bounded.
// Also the normal client that is timed beside them.

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "support/loopback_client.h"

namespace hostile {

struct Behaviour {
    std::string opening;     // sent right after connecting
    std::string trickle;     // then sent one byte at a time, cycling; empty: the client stays silent
    int intervalMs = 500;    // between two trickled bytes
    int reconnectMs = 100;   // pause after the server closed the connection, before the next one
};

// Sources 127.0.0.first, 127.0.0.(first + 1), ... for count clients (first + count must stay below 256).
inline std::vector<std::string> numberedSources(int first, std::size_t count) {
    std::vector<std::string> sources;
    for (std::size_t i = 0; i < count; ++i) sources.push_back("127.0.0." + std::to_string(first + static_cast<int>(i)));
    return sources;
}

// count distinct sources in 127.1.0.0/16, none of them a fixture's address.
inline std::vector<std::string> manySources(std::size_t count) {
    std::vector<std::string> sources;
    for (std::size_t i = 0; i < count; ++i) {
        sources.push_back("127.1." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1));
    }
    return sources;
}

// The crowd that tries to starve a server of workers: `slow` clients that send the opening of a head
// and then one byte of it a second, never its end, and `idle` clients that connect and send nothing.
inline std::vector<Behaviour> slowHeadsAndIdle(const std::string& opening, std::size_t slow = 50, std::size_t idle = 250) {
    std::vector<Behaviour> crowd(slow, Behaviour{opening + "X-Slow: ", "abcdefgh", 1000, 200});
    crowd.insert(crowd.end(), idle, Behaviour{"", "", 500, 200});
    return crowd;
}

// Raises this process's soft limit of open descriptors (never past the hard one) so that `needed`
// more can be open besides those open now; false when the hard limit does not allow it.
inline bool roomForDescriptors(std::size_t needed) {
    std::size_t open = 0;
    std::error_code error;
    for (auto it = std::filesystem::directory_iterator("/proc/self/fd", error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        ++open;
    }
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
    const rlim_t want = static_cast<rlim_t>(open + needed);
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= want) return true;
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < want) return false;
    limit.rlim_cur = want;
    return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

// Every client runs on one thread that polls them all: non-blocking connects, openings, trickles,
// and a reconnect after each close by the server.
class Crowd {
public:
    // Client i connects from 127.0.0.(firstHost + i).
    Crowd(std::string address, std::uint16_t port, std::vector<Behaviour> behaviours, int firstHost = 201,
          std::chrono::milliseconds limit = std::chrono::seconds(60))
        : Crowd(std::move(address), port, behaviours, numberedSources(firstHost, behaviours.size()), limit) {}

    // Client i connects from sources[i % sources.size()].
    Crowd(std::string address, std::uint16_t port, std::vector<Behaviour> behaviours, std::vector<std::string> sources,
          std::chrono::milliseconds limit = std::chrono::seconds(60))
        : address_(std::move(address)), port_(port), until_(std::chrono::steady_clock::now() + limit) {
        for (std::size_t i = 0; i < behaviours.size(); ++i) {
            clients_.push_back(Client{behaviours[i], sources[i % sources.size()]});
        }
        thread_ = std::thread([this] { run(); });
    }
    ~Crowd() { stop(); }
    Crowd(const Crowd&) = delete;
    Crowd& operator=(const Crowd&) = delete;

    void stop() {
        stopping_.store(true);
        if (thread_.joinable()) thread_.join();
    }

    // Connections opened so far by all the clients.
    int connections() const { return connections_.load(); }
    // Clients connected now.
    int open() const { return open_.load(); }

    // Waits until every client has sent its opening at least once.
    bool waitUntilAllConnected(std::chrono::milliseconds timeout) const {
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < until) {
            if (opened_.load() >= clients_.size()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

private:
    using Clock = std::chrono::steady_clock;

    struct Client {
        Behaviour behaviour;
        std::string from;
        int fd = -1;
        bool connecting = false;
        bool counted = false;
        std::size_t next = 0;
        Clock::time_point due{};  // the next connect, or the next trickled byte
    };

    bool going() const { return !stopping_.load() && Clock::now() < until_; }

    // A non-blocking connect from the client's source; false when it failed at once.
    bool connect(Client& client) {
        if (!loopback::isLoopback(address_) || !loopback::isLoopback(client.from)) return false;
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) return false;
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, client.from.c_str(), &local.sin_addr);
        sockaddr_in remote{};
        remote.sin_family = AF_INET;
        remote.sin_port = htons(port_);
        inet_pton(AF_INET, address_.c_str(), &remote.sin_addr);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
            (::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0 && errno != EINPROGRESS)) {
            ::close(fd);
            return false;
        }
        client.fd = fd;
        client.connecting = true;
        return true;
    }

    void closeClient(Client& client, Clock::time_point now) {
        if (!client.connecting) --open_;
        ::close(client.fd);
        client.fd = -1;
        client.connecting = false;
        client.due = now + std::chrono::milliseconds(client.behaviour.reconnectMs);
    }

    void connected(Client& client, Clock::time_point now) {
        int error = 0;
        socklen_t size = sizeof error;
        ::getsockopt(client.fd, SOL_SOCKET, SO_ERROR, &error, &size);
        client.connecting = false;
        ++open_;
        if (error != 0 || !loopback::sendAll(client.fd, client.behaviour.opening)) {
            closeClient(client, now);
            return;
        }
        ++connections_;
        if (!client.counted) {
            client.counted = true;
            ++opened_;
        }
        client.due = now + std::chrono::milliseconds(client.behaviour.intervalMs);
    }

    void run() {
        std::vector<pollfd> entries;
        std::vector<Client*> owners;
        while (going()) {
            auto now = Clock::now();
            int sleepMs = 50;
            entries.clear();
            owners.clear();
            for (Client& client : clients_) {
                if (client.fd < 0 && now >= client.due && !connect(client)) {
                    client.due = now + std::chrono::milliseconds(20);
                }
                if (client.fd >= 0 && !client.connecting && !client.behaviour.trickle.empty() && now >= client.due) {
                    const std::string& trickle = client.behaviour.trickle;
                    const char byte = trickle[client.next++ % trickle.size()];
                    client.due = now + std::chrono::milliseconds(client.behaviour.intervalMs);
                    if (::send(client.fd, &byte, 1, MSG_NOSIGNAL) != 1) closeClient(client, now);
                }
                if (client.fd >= 0) {
                    entries.push_back(pollfd{client.fd, static_cast<short>(client.connecting ? POLLOUT : POLLIN), 0});
                    owners.push_back(&client);
                }
                if (client.fd < 0 || !client.behaviour.trickle.empty()) {
                    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(client.due - now).count();
                    sleepMs = static_cast<int>(std::clamp<long long>(wait, 1, sleepMs));
                }
            }
            if (::poll(entries.data(), entries.size(), sleepMs) <= 0) continue;
            now = Clock::now();
            for (std::size_t i = 0; i < entries.size(); ++i) {
                Client& client = *owners[i];
                if (entries[i].revents == 0) continue;
                if (client.connecting) {
                    connected(client, now);
                    continue;
                }
                // A reply, or the end of the connection.
                char scratch[4096];
                const ssize_t got = ::recv(client.fd, scratch, sizeof scratch, MSG_DONTWAIT);
                if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) closeClient(client, now);
            }
        }
        for (Client& client : clients_) {
            if (client.fd >= 0) ::close(client.fd);
        }
    }

    std::string address_;
    std::uint16_t port_;
    Clock::time_point until_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    std::atomic<int> open_{0};
    std::atomic<std::size_t> opened_{0};
    std::vector<Client> clients_;
    std::thread thread_;
};

struct Answer {
    std::string reply;
    double seconds = 0;  // until the reply was whole (the server closes after it)
};

// A normal client beside the crowd: `count` requests one after another, `gap` apart, each sent
// from `from` and given at most `timeout` to be answered.
inline std::vector<Answer> normalRequests(const std::string& address, std::uint16_t port, const std::string& request,
                                          const std::string& from, int count, std::chrono::milliseconds gap,
                                          std::chrono::milliseconds timeout) {
    std::vector<Answer> answers;
    for (int i = 0; i < count; ++i) {
        const auto began = std::chrono::steady_clock::now();
        Answer answer{"(no connection)"};
        const int fd = loopback::connectTo(address, port, from);
        if (fd >= 0) {
            loopback::sendAll(fd, request);
            answer.reply = loopback::readAll(fd, static_cast<int>(timeout.count()));
            ::close(fd);
        }
        answer.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        answers.push_back(std::move(answer));
        std::this_thread::sleep_for(gap);
    }
    return answers;
}

}  // namespace hostile
