#pragma once
// Hostile clients for loopback tests of the LAN servers: the crowd (support/crowd.h), a trickling
// request, the Host and Origin headers a server must refuse or take, and the goal for a normal
// client beside the crowd.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <poll.h>
#include <string>
#include <vector>

#include "support/crowd.h"
#include "support/loopback_client.h"

namespace hostile {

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

// The goal for a normal client beside hostile ones: its 99th percentile wait (nearest rank) within
// a second. No request waits for a hostile connection at all (each takes milliseconds), so a second
// leaves room for a loaded machine without hiding a connection that waited for a worker.
inline void expectPromptAnswers(const std::vector<Answer>& answers) {
    std::vector<double> waits;
    for (const Answer& answer : answers) waits.push_back(answer.seconds);
    ASSERT_FALSE(waits.empty());
    std::sort(waits.begin(), waits.end());
    const std::size_t rank = (waits.size() * 99 + 99) / 100;
    EXPECT_LE(waits[rank - 1], 1.0) << "slowest " << waits.back() << " s, median " << waits[waits.size() / 2] << " s";
}

}  // namespace hostile
