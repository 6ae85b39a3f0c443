#include "transfer/serve_loop.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/crowd.h"
#include "support/loopback_client.h"

namespace {

using Clock = std::chrono::steady_clock;
using transfer::Arrival;
using transfer::LoopLimits;
using transfer::ServeLoop;

constexpr std::uint16_t kPort = 8798;
const std::string kFailure = "HTTP/1.1 400 Bad Request\r\n\r\nunreadable head";

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Whether the server closed fd within timeoutMs (no data, then the end of the stream).
bool closedByServer(int fd, int timeoutMs) {
    pollfd entry{fd, POLLIN, 0};
    if (::poll(&entry, 1, timeoutMs) <= 0) return false;
    char byte = 0;
    return ::recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
}

class Loop : public testing::Test {
protected:
    void TearDown() override { loop.stop(); }

    // Starts on a free random loopback address. The default handler answers with every byte the
    // loop handed over.
    void start(LoopLimits limits = {}, ServeLoop::Handler handler = {}) {
        if (!handler) {
            handler = [this](Arrival& arrival) {
                ++served;
                {
                    std::lock_guard<std::mutex> lock(guard);
                    arrivals.push_back(arrival.buffer.substr(0, arrival.headEnd) + "|" + arrival.buffer.substr(arrival.headEnd));
                }
                transfer::sendAll(arrival.socket, "HTTP/1.1 200 OK\r\n\r\n" + arrival.buffer);
                return ServeLoop::After::Close;
            };
        }
        for (int attempt = 0; attempt < 40; ++attempt) {
            address = loopback::randomAddress();
            if (loop.start(address, kPort, kFailure, handler, limits) == ServeLoop::Failure::None) return;
        }
        FAIL() << "no free address";
    }

    int connect(const std::string& from = "127.0.0.1") { return loopback::connectTo(address, kPort, from); }

    std::string exchange(const std::string& request, const std::string& from = "127.0.0.1") {
        return loopback::exchange(address, kPort, request, from);
    }

    // Waits until the loop holds `count` connections.
    bool waitForHeld(std::size_t count) {
        const auto until = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < until) {
            if (loop.held() == count) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    ServeLoop loop;
    std::string address;
    std::atomic<int> served{0};
    std::mutex guard;
    std::vector<std::string> arrivals;
};

TEST_F(Loop, HandsOverAHeadOnlyWhenItIsWholeWithTheBodyBytesThatCame) {
    start();
    const int fd = connect();
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(loopback::sendAll(fd, "GET / HTTP/1.1\r\nA: b\r"));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(served.load(), 0);
    ASSERT_TRUE(loopback::sendAll(fd, "\n\r\nBODY"));
    EXPECT_EQ(loopback::readAll(fd), "HTTP/1.1 200 OK\r\n\r\nGET / HTTP/1.1\r\nA: b\r\n\r\nBODY");
    ::close(fd);
    EXPECT_EQ(served.load(), 1);
    EXPECT_EQ(arrivals, std::vector<std::string>{"GET / HTTP/1.1\r\nA: b\r\n\r\n|BODY"});
}

// Heads that never become whole get the failure reply from the loop thread; no worker sees them.
TEST_F(Loop, AnswersHeadsThatNeverBecomeWholeWithoutAWorker) {
    LoopLimits limits;
    limits.idleMs = 300;
    limits.headMs = 800;
    start(limits);
    struct Case {
        const char* name;
        std::string sent;
        bool trickle;     // then one byte every 100 ms
        bool halfClose;   // then the client stops sending
    };
    for (const Case& c : {Case{"Oversized", std::string(20000, 'a'), false, false},
                          Case{"ClosedBeforeTheBlankLine", "GET / HTTP/1.1\r\n", false, true},
                          Case{"Silent", "", false, false},
                          Case{"TricklingPastTheWholeHeadDeadline", "GET / HTTP/1.1\r\nX: ", true, false}}) {
        const int fd = connect();
        ASSERT_GE(fd, 0);
        const auto began = Clock::now();
        loopback::sendAll(fd, c.sent);
        if (c.halfClose) ::shutdown(fd, SHUT_WR);
        std::string reply;
        for (int i = 0; i < 100 && reply.empty(); ++i) {
            pollfd entry{fd, POLLIN, 0};
            if (::poll(&entry, 1, 100) > 0) {
                reply = loopback::readAll(fd, 3000);
                break;
            }
            if (c.trickle) loopback::sendAll(fd, "y");
        }
        ::close(fd);
        EXPECT_EQ(reply, kFailure) << c.name;
        EXPECT_LT(secondsSince(began), 8.0) << c.name;
    }
    EXPECT_EQ(served.load(), 0);
}

// More slow heads than there are workers: none of them takes a worker, so a whole request is
// served while they trickle.
TEST_F(Loop, ServesAWholeRequestBesideMoreSlowHeadsThanWorkers) {
    start();
    hostile::Crowd crowd(address, kPort,
                         std::vector<hostile::Behaviour>(40, hostile::Behaviour{"GET / HTTP/1.1\r\nX-Slow: ", "ab", 200}),
                         hostile::manySources(40), std::chrono::seconds(30));
    ASSERT_TRUE(crowd.waitUntilAllConnected(std::chrono::seconds(10)));
    ASSERT_TRUE(waitForHeld(40));
    for (int i = 0; i < 5; ++i) {
        const auto began = Clock::now();
        EXPECT_EQ(loopback::statusOf(exchange("GET /" + std::to_string(i) + " HTTP/1.1\r\n\r\n")), "HTTP/1.1 200 OK");
        EXPECT_LT(secondsSince(began), 5.0);
    }
    EXPECT_EQ(served.load(), 5);
    crowd.stop();
}

// Past an address's share, that address's oldest unfinished head goes; past the limit in all, the
// oldest of all. A whole request still gets through either way.
TEST_F(Loop, ClosesTheOldestUnfinishedHeadToMakeRoom) {
    LoopLimits limits;
    limits.perPeer = 3;
    limits.pending = 5;
    start(limits);
    std::vector<int> same;
    for (int i = 0; i < 3; ++i) {
        same.push_back(connect("127.0.0.5"));
        ASSERT_GE(same.back(), 0);
        ASSERT_TRUE(waitForHeld(same.size()));
    }
    const int fourth = connect("127.0.0.5");
    ASSERT_GE(fourth, 0);
    EXPECT_TRUE(closedByServer(same[0], 5000));
    ASSERT_TRUE(waitForHeld(3));
    EXPECT_FALSE(closedByServer(same[1], 100));
    EXPECT_EQ(loop.evicted(), 1u);

    // Two more from other addresses fill the five places; the next one pushes out the oldest, which
    // is now same[1].
    const int other1 = connect("127.0.0.6");
    const int other2 = connect("127.0.0.7");
    ASSERT_TRUE(waitForHeld(5));
    const int other3 = connect("127.0.0.8");
    EXPECT_TRUE(closedByServer(same[1], 5000));
    EXPECT_FALSE(closedByServer(same[2], 100));
    EXPECT_EQ(loop.evicted(), 2u);

    EXPECT_EQ(loopback::statusOf(exchange("GET / HTTP/1.1\r\n\r\n", "127.0.0.5")), "HTTP/1.1 200 OK");
    for (const int fd : {same[0], same[1], same[2], fourth, other1, other2, other3}) ::close(fd);
}

// A connection the handler wants drained goes back to the loop thread: the client reads the reply
// and the server stops reading at the drain's byte limit, while the workers are free for others.
TEST_F(Loop, DrainsRefusalsOnTheLoopThread) {
    LoopLimits limits;
    limits.drainMs = 60000;  // the byte limit, not the clock, must end each drain
    start(limits, [this](Arrival& arrival) {
        ++served;
        transfer::sendAll(arrival.socket, "HTTP/1.1 403 Forbidden\r\n\r\nno");
        return ServeLoop::After::Drain;
    });
    // More refused uploads still sending than there are workers.
    std::vector<int> uploads;
    for (int i = 0; i < ServeLoop::kWorkers + 4; ++i) {
        uploads.push_back(connect("127.0.2." + std::to_string(i + 1)));
        ASSERT_GE(uploads.back(), 0);
        ASSERT_TRUE(loopback::sendAll(uploads.back(), "POST / HTTP/1.1\r\nContent-Length: 99999999\r\n\r\n" + std::string(1000, 'u')));
        pollfd entry{uploads.back(), POLLIN, 0};
        ASSERT_EQ(::poll(&entry, 1, 10000), 1);
        char reply[64] = {};
        ASSERT_GT(::recv(uploads.back(), reply, sizeof reply - 1, 0), 0);
        EXPECT_STREQ(reply, "HTTP/1.1 403 Forbidden\r\n\r\nno");
    }
    EXPECT_EQ(loopback::statusOf(exchange("GET / HTTP/1.1\r\n\r\n")), "HTTP/1.1 403 Forbidden");

    // One of them keeps sending: the server stops reading after its byte limit (the client's
    // sends then fail, or fill the buffers and time out), long before 16 MiB.
    std::atomic<std::size_t> sent{0};
    std::thread writer([&] {
        const std::string piece(4096, 'd');
        for (int i = 0; i < 4096; ++i) {
            if (!loopback::sendAll(uploads[0], piece)) return;
            sent += piece.size();
        }
    });
    writer.join();
    EXPECT_LT(sent.load(), std::size_t{16} << 20);
    for (const int fd : uploads) ::close(fd);
}

TEST_F(Loop, StopsPromptlyWithHeadsHeldAndAHandlerWaitingForABody) {
    std::atomic<bool> inHandler{false};
    start({}, [&](Arrival& arrival) {
        inHandler = true;
        char byte = 0;
        ::recv(arrival.socket, &byte, 1, 0);  // blocks until the client sends or the stop shuts it down
        return ServeLoop::After::Close;
    });
    std::vector<int> held;
    for (int i = 0; i < 20; ++i) held.push_back(connect("127.0.3." + std::to_string(i + 1)));
    const int waiting = connect();
    ASSERT_TRUE(loopback::sendAll(waiting, "POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\n"));
    const auto until = Clock::now() + std::chrono::seconds(10);
    while (!inHandler && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(inHandler);
    ASSERT_TRUE(waitForHeld(20));
    const auto began = Clock::now();
    loop.stop();
    EXPECT_LT(secondsSince(began), 1.5);
    EXPECT_FALSE(loop.running());
    EXPECT_EQ(loop.held(), 0u);
    for (const int fd : held) {
        EXPECT_TRUE(closedByServer(fd, 1000));
        ::close(fd);
    }
    ::close(waiting);
    loop.stop();  // a stopped loop stops again without harm
}

}  // namespace
