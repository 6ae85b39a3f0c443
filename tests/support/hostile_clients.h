#pragma once
// Clients that try to hold a LAN server busy, for loopback tests of its deadlines: each one
// connects from its own 127.0.0.x address, sends an opening, then trickles bytes (or nothing) and
// reconnects whenever the server closes. Every client stops when asked, and by itself when its
// time limit ends; every wait inside is bounded.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "support/loopback_client.h"

namespace hostile {

struct Behaviour {
    std::string opening;   // sent right after connecting
    std::string trickle;   // then sent one byte at a time, cycling; empty: the client stays silent
    int intervalMs = 500;  // between two trickled bytes
};

class Crowd {
public:
    // Client i connects from 127.0.0.(firstHost + i).
    Crowd(std::string address, std::uint16_t port, std::vector<Behaviour> behaviours, int firstHost = 201,
          std::chrono::milliseconds limit = std::chrono::seconds(60))
        : address_(std::move(address)), port_(port), until_(std::chrono::steady_clock::now() + limit) {
        for (std::size_t i = 0; i < behaviours.size(); ++i) {
            const std::string from = "127.0.0." + std::to_string(firstHost + static_cast<int>(i));
            clients_.emplace_back([this, from, behaviour = behaviours[i]] { run(from, behaviour); });
        }
    }
    ~Crowd() { stop(); }
    Crowd(const Crowd&) = delete;
    Crowd& operator=(const Crowd&) = delete;

    void stop() {
        stopping_.store(true);
        for (std::thread& client : clients_) {
            if (client.joinable()) client.join();
        }
    }

    // Connections opened so far by all the clients.
    int connections() const { return connections_.load(); }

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
    bool going() const { return !stopping_.load() && std::chrono::steady_clock::now() < until_; }

    void run(const std::string& from, const Behaviour& behaviour) {
        bool counted = false;
        while (going()) {
            const int fd = loopback::connectTo(address_, port_, from);
            if (fd < 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                continue;
            }
            ++connections_;
            loopback::sendAll(fd, behaviour.opening);
            if (!counted) {
                counted = true;
                ++opened_;
            }
            std::size_t next = 0;
            while (going()) {
                pollfd entry{fd, POLLIN, 0};
                if (::poll(&entry, 1, behaviour.intervalMs) > 0) {
                    // A reply, or the end of the connection.
                    char scratch[4096];
                    const ssize_t got = ::recv(fd, scratch, sizeof scratch, MSG_DONTWAIT);
                    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) break;
                    continue;
                }
                if (behaviour.trickle.empty()) continue;
                const char byte = behaviour.trickle[next++ % behaviour.trickle.size()];
                if (!loopback::sendAll(fd, std::string_view(&byte, 1))) break;
            }
            ::close(fd);
        }
    }

    std::string address_;
    std::uint16_t port_;
    std::chrono::steady_clock::time_point until_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    std::atomic<std::size_t> opened_{0};
    std::vector<std::thread> clients_;
};

// After a request's opening has gone out on fd: one byte every 500 ms, at most `steps` of them,
// until the server answers; returns the reply (empty when none came).
inline std::string trickleUntilAnswered(int fd, int steps = 60) {
    for (int i = 0; i < steps; ++i) {
        pollfd entry{fd, POLLIN, 0};
        if (::poll(&entry, 1, 500) > 0) return loopback::readAll(fd, 10000);
        if (!loopback::sendAll(fd, "z")) break;
    }
    return std::string();
}

// Header lines (each ending in CR LF) that a server on address:port must refuse as foreign: other
// hosts (a rebinding name, the address without its port or with otherPort), other or opaque
// origins, and either header twice.
inline std::vector<std::string> foreignHeaders(const std::string& address, std::uint16_t port, std::uint16_t otherPort) {
    const std::string own = address + ":" + std::to_string(port);
    return {
        "Host: evil.example\r\n",
        "Host: " + address + "\r\n",
        "Host: " + address + ":" + std::to_string(otherPort) + "\r\n",
        "Host: " + own + "\r\nHost: " + own + "\r\n",
        "Host: " + own + "\r\nOrigin: http://evil.example\r\n",
        "Host: " + own + "\r\nOrigin: null\r\n",
        "Host: " + own + "\r\nOrigin: https://" + own + "\r\n",
        "Host: " + own + "\r\nOrigin: http://" + own + "/\r\n",
        "Origin: http://" + own + "\r\nOrigin: http://" + own + "\r\n",
    };
}

// Header lines a server on address:port must take as its own: a browser's Host and Origin, names
// in any case with blanks around, and no Host at all (not a browser).
inline std::vector<std::string> ownHeaders(const std::string& address, std::uint16_t port) {
    const std::string own = address + ":" + std::to_string(port);
    return {"Host: " + own + "\r\nOrigin: http://" + own + "\r\n", " hOST :\t" + own + " \r\n", std::string()};
}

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

// The goal for a normal client beside hostile ones: every request answered within 20 s, the median
// under 6 s. With workers to spare no request waits for a hostile connection at all (it takes
// milliseconds), so even the slowest must stay under the median's bound.
inline void expectPromptAnswers(const std::vector<Answer>& answers) {
    std::vector<double> waits;
    for (const Answer& answer : answers) waits.push_back(answer.seconds);
    ASSERT_FALSE(waits.empty());
    std::sort(waits.begin(), waits.end());
    EXPECT_LT(waits.back(), 20.0);
    EXPECT_LT(waits[waits.size() / 2], 6.0);
    EXPECT_LT(waits.back(), 6.0);
}

}  // namespace hostile
