#pragma once
// A raw HTTP client for loopback tests and benchmarks of the LAN servers: it writes requests
// byte for byte and returns the reply as received. Every wait is bounded; it only ever talks to
// 127.0.0.0/8.

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>

namespace loopback {

inline bool isLoopback(const std::string& address) {
    in_addr parsed{};
    return inet_pton(AF_INET, address.c_str(), &parsed) == 1 && (ntohl(parsed.s_addr) >> 24) == 127;
}

// A random address in 127.64.0.0/10, so that parallel tests of a server on a fixed port do not meet.
inline std::string randomAddress() {
    static std::mt19937 generator(std::random_device{}());
    std::uniform_int_distribution<int> octet(1, 254);
    std::uniform_int_distribution<int> second(64, 127);
    return "127." + std::to_string(second(generator)) + "." + std::to_string(octet(generator)) + "." +
           std::to_string(octet(generator));
}

// Connects to address:port, optionally from a given loopback source address; -1 on failure.
inline int connectTo(const std::string& address, std::uint16_t port, const std::string& from = "") {
    if (!isLoopback(address) || (!from.empty() && !isLoopback(from))) return -1;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    timeval limit{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    if (!from.empty()) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, from.c_str(), &local.sin_addr);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            ::close(fd);
            return -1;
        }
    }
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(port);
    inet_pton(AF_INET, address.c_str(), &remote.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

inline bool sendAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t sent = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

// Reads until the server closes, an error, or the time is up.
inline std::string readAll(int fd, int timeoutMs = 10000) {
    std::string reply;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char chunk[65536];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd entry{fd, POLLIN, 0};
        if (::poll(&entry, 1, static_cast<int>(left.count())) <= 0) break;
        const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        reply.append(chunk, static_cast<std::size_t>(got));
    }
    return reply;
}

// Sends one request and returns everything the server answered before closing.
inline std::string exchange(const std::string& address, std::uint16_t port, std::string_view request,
                            const std::string& from = "") {
    const int fd = connectTo(address, port, from);
    if (fd < 0) return "(no connection)";
    sendAll(fd, request);
    std::string reply = readAll(fd);
    ::close(fd);
    return reply;
}

// The body of a reply (everything after the blank line).
inline std::string bodyOf(const std::string& reply) {
    const std::size_t blank = reply.find("\r\n\r\n");
    return blank == std::string::npos ? std::string() : reply.substr(blank + 4);
}

// The status line of a reply.
inline std::string statusOf(const std::string& reply) { return reply.substr(0, reply.find("\r\n")); }

}  // namespace loopback
