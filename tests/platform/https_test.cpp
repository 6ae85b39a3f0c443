/*
 * Drives the HTTPS client against a scripted local server and checks what is sent, how replies and
 * failures turn into status, body and error text, and how the limits on size, idle time, total
 * time and cancelling end a transfer. Each suite starts the server as a child process, reads the
 * port from its output, and passes that port and a CA file to the client through
 * setHttpsTestTarget. SetUp sets the target again before each test, so a test may change it
 * freely. The send helpers reset the body, status and error first, so results of an earlier call
 * cannot satisfy a check.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/native.h"
#include "support/temp_folder.h"
#include "version.h"

extern char** environ;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The scripted TLS server of tls_server.py on 127.0.0.1, for the whole suite.
class HttpsRequest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // With a proxy set in the environment, the requests might not go straight to the local
        // server.
        for (const char* proxy : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) unsetenv(proxy);
        folder_ = new testsupport::TempFolder();
        int toServer[2], fromServer[2];
        // O_CLOEXEC keeps the original pipe ends out of the child, while the copies made at 0 and
        // 1 stay open. Had the child inherited the writing end of its own input, it would never
        // see that input close, and the shutdown in TearDownTestSuite depends on that.
        ASSERT_EQ(pipe2(toServer, O_CLOEXEC), 0);
        ASSERT_EQ(pipe2(fromServer, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toServer[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromServer[1], 1);
        const std::string script = std::string(TEST_SOURCE_DIR) + "/platform/tls_server.py";
        const std::string where = folder_->path().string();
        char* argv[] = {const_cast<char*>(TEST_PYTHON), const_cast<char*>(script.c_str()),
                        const_cast<char*>(where.c_str()), nullptr};
        ASSERT_EQ(posix_spawn(&server_, TEST_PYTHON, &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        // The parent gives up the child's ends. While it held the writing end of the output, a
        // server that died early would not show up as end of file in the loop below.
        close(toServer[0]);
        close(fromServer[1]);
        serverInput_ = toServer[1];

        std::string line;
        pollfd waiting{fromServer[0], POLLIN, 0};
        char c = 0;
        // Reads byte by byte up to the first line end, waiting at most 20 s for each byte. A
        // timeout or a closed pipe ends the loop too; text without a leading number then becomes
        // port 0, which the assertion catches.
        while (line.find('\n') == std::string::npos && poll(&waiting, 1, 20000) > 0 && read(fromServer[0], &c, 1) == 1) {
            line += c;
        }
        close(fromServer[0]);
        port_ = std::atol(line.c_str());
        ASSERT_GT(port_, 0) << "the test server did not start";
    }

    static void TearDownTestSuite() {
        if (serverInput_ >= 0) close(serverInput_);  // the server leaves when its input closes
        if (server_ > 0) {
            int status = 0;
            // Waits up to 50 times 100 ms, about 5 s, for the server to leave. Once it has been
            // reaped here, the next waitpid returns -1 instead of 0, so the kill is skipped.
            for (int i = 0; i < 50 && waitpid(server_, &status, WNOHANG) == 0; ++i) usleep(100000);
            if (waitpid(server_, &status, WNOHANG) == 0) {
                kill(server_, SIGKILL);
                waitpid(server_, &status, 0);
            }
        }
        delete folder_;
        folder_ = nullptr;
        desktop::native::setHttpsTestTarget(nullptr);
    }

    void SetUp() override { target(folder_->file("ca.pem")); }

    // A port of 0 stands for the suite's own server.
    void target(const std::string& caFile, long receiveIdleMs = 12000, long port = 0) {
        desktop::native::HttpsTestTarget t;
        t.port = port != 0 ? port : port_;
        t.caFile = caFile;
        t.receiveIdleMs = receiveIdleMs;
        desktop::native::setHttpsTestTarget(&t);
    }

    // The markers show how far a request got: a status still at -1 means that no reply status was
    // reported.
    bool send(const std::string& method, const std::string& path, const Bytes& body = {},
              const std::string& headers = "", const std::string& host = "localhost") {
        response_.clear();
        status_ = -1;
        error_ = "untouched";
        return desktop::native::request(host, method, path, headers, body, response_, status_, error_, &headers_);
    }
    std::string text() const { return std::string(response_.begin(), response_.end()); }
    // Like send, but goes through boundedRequest, which takes limits and gives back no header
    // text.
    bool sendBounded(const std::string& path, const desktop::RequestLimits& limits) {
        response_.clear();
        status_ = -1;
        error_ = "untouched";
        return desktop::native::boundedRequest("localhost", "GET", path, "", {}, limits, response_, status_, error_);
    }
    // A loopback port that nothing listens on.
    static long closedPort() {
        // Binding to port 0 lets the system pick a free port. The socket never listens and is
        // closed again, so a connection to that port is refused at once.
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        long port = 0;
        if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            port = ntohs(address.sin_port);
        }
        close(s);
        return port;
    }

    // Static because the suite-wide set-up is static and all tests of a suite share one server.
    static inline testsupport::TempFolder* folder_ = nullptr;
    static inline pid_t server_ = -1;
    static inline int serverInput_ = -1;
    static inline long port_ = 0;

    Bytes response_;
    int status_ = -1;
    std::string error_;
    std::string headers_;
};

TEST_F(HttpsRequest, SendsThePathMethodHeadersAndBodyAsGiven) {
    const Bytes body{'a', '=', '1'};
    // The path holds an escaped slash, a ".." part and an escaped space, which address handling
    // could rewrite; the server must see them exactly as written.
    ASSERT_TRUE(send("POST", "/echo/a%2Fb/../c?x=%20y&z", body, "X-WKNX-Key: ABC\r\nContent-Type: text/plain\r\n"))
        << error_;
    EXPECT_EQ(status_, 200);
    EXPECT_EQ(error_, "");
    const std::string echoed = text();
    // The inner find locates the first line end and the outer one the second, so this compares the
    // first two lines: method and path.
    EXPECT_EQ(echoed.substr(0, echoed.find('\n', echoed.find('\n') + 1)), "POST\n/echo/a%2Fb/../c?x=%20y&z");
    EXPECT_NE(echoed.find("\nUser-Agent: Tamberlino Studio/" + std::string(kVersion) + " (Linux)\n"), std::string::npos)
        << echoed;
    EXPECT_NE(echoed.find("\nX-WKNX-Key: ABC\n"), std::string::npos);
    EXPECT_NE(echoed.find("\nContent-Type: text/plain\n"), std::string::npos);
    EXPECT_NE(echoed.find("\nbody-length 3\n"), std::string::npos);
    // Nothing the caller did not ask for: no compression, no guessed content type or accept list.
    for (const char* absent : {"Accept-Encoding", "Accept:", "Expect", "x-www-form-urlencoded"}) {
        EXPECT_EQ(echoed.find(absent), std::string::npos) << absent;
    }
    // rfind with position 0 matches only at the very start, so the header text has to begin with
    // the status line.
    EXPECT_EQ(headers_.rfind("HTTP/1.", 0), 0u);
    EXPECT_NE(headers_.find("X-Scripted: yes\r\n"), std::string::npos);
}

TEST_F(HttpsRequest, WithoutHeaderTextTheCallerGetsNoHeaders) {
    response_.clear();
    ASSERT_TRUE(desktop::native::request("localhost", "GET", "/echo", "", {}, response_, status_, error_, nullptr));
    EXPECT_EQ(text().rfind("GET\n/echo\n", 0), 0u);
}

struct StatusCase {
    const char* path;
    int status;
    const char* error;
};
// Adds parameters to the HttpsRequest fixture. GoogleTest treats this as a suite of its own, so
// the set-up runs again and starts another server.
class HttpsStatus : public HttpsRequest, public testing::WithParamInterface<StatusCase> {};
TEST_P(HttpsStatus, RefusedStatusesBecomeTheBodyExcerptOrTheStatusText) {
    EXPECT_FALSE(send("GET", GetParam().path));
    EXPECT_EQ(status_, GetParam().status);
    EXPECT_EQ(error_, GetParam().error);
}
// An empty body falls back to the status text, and so does the lineends reply. The 302 is reported
// as a failure, so redirects are not followed. The long case fixes how much body text may end up
// in the error.
INSTANTIATE_TEST_SUITE_P(
    Replies, HttpsStatus,
    testing::Values(StatusCase{"/status/404/text", 404, "not here"},
                    StatusCase{"/status/500/empty", 500, "Gallery returned HTTP 500"},
                    StatusCase{"/status/503/lineends", 503, "Gallery returned HTTP 503"},
                    StatusCase{"/redirect", 302, "Gallery returned HTTP 302"},
                    StatusCase{"/status/400/long", 400,
                               "012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789"
                               "012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789"
                               "012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789"
                               "012345678901234567890123456789"}));

TEST_F(HttpsRequest, NoContentIsASuccessWithAnEmptyBody) {
    EXPECT_TRUE(send("DELETE", "/nocontent"));
    EXPECT_EQ(status_, 204);
    EXPECT_TRUE(response_.empty());
    EXPECT_EQ(error_, "");
}

TEST_F(HttpsRequest, InvalidRequestsAreRefusedBeforeAnyConnection) {
    // The host would not even resolve: refusal must come first.
    for (const std::string path : {"", "echo", "/a\rb", "/a\nb", "/a\\b"}) {
        EXPECT_FALSE(send("GET", path, {}, "", "unresolvable.invalid")) << path;
        EXPECT_EQ(error_, "Invalid Gallery request.");
        EXPECT_EQ(status_, -1);
    }
    // 68157441 is 65 MiB plus one byte, just over the largest body accepted.
    EXPECT_FALSE(send("POST", "/echo", Bytes(68157441, 'x'), "", "unresolvable.invalid"));
    EXPECT_EQ(error_, "Invalid Gallery request.");
}

TEST_F(HttpsRequest, TheLargestBodiesPassInBothDirections) {
    ASSERT_TRUE(send("POST", "/echo", Bytes(68157440, 'x'))) << error_;
    EXPECT_NE(text().find("\nbody-length 68157440\n"), std::string::npos);
    ASSERT_TRUE(send("GET", "/big/68157440")) << error_;
    EXPECT_EQ(response_.size(), 68157440u);
}

TEST_F(HttpsRequest, AnOversizedReplyFailsAfterItsFirstChunks) {
    EXPECT_FALSE(send("GET", "/big/68157441"));
    EXPECT_EQ(error_, "Gallery response is too large.");
    // The status had already arrived, and the body keeps the chunks that fitted. Callers must
    // therefore go by the return value and not take a 200 or a filled body as success.
    EXPECT_EQ(status_, 200);
    EXPECT_GT(response_.size(), 0u);
    EXPECT_LE(response_.size(), 68157440u);
}

TEST_F(HttpsRequest, UntrustedCertificatesAndWrongHostNamesAreRefused) {
    // The server and its certificate stay the same; only the CA file the client checks against
    // changes.
    target(folder_->file("other-ca.pem"));
    EXPECT_FALSE(send("GET", "/echo"));
    EXPECT_EQ(error_.rfind("Could not complete the secure Gallery request (error ", 0), 0u) << error_;
    EXPECT_EQ(status_, -1);
    target(folder_->file("ca.pem"));
    // Reaches the same server with the right CA, so only the host name can be the reason for
    // refusal.
    EXPECT_FALSE(send("GET", "/echo", {}, "", "127.0.0.1"));  // the certificate names only localhost
    EXPECT_EQ(error_.rfind("Could not complete the secure Gallery request (error ", 0), 0u) << error_;
}

TEST_F(HttpsRequest, TheReceiveLimitIsAnIdleLimitInEachPhase) {
    // 700 ms without data ends the request in either phase. Before the status line the status
    // stays -1; during the body it is already 200, although the call fails.
    target(folder_->file("ca.pem"), 700);
    EXPECT_FALSE(send("GET", "/stall-status"));
    EXPECT_EQ(error_, "The Gallery did not answer in time.");
    EXPECT_EQ(status_, -1);
    EXPECT_FALSE(send("GET", "/stall-body"));
    EXPECT_EQ(status_, 200);
    EXPECT_EQ(error_, "The Gallery did not answer in time.");
}

TEST_F(HttpsRequest, TheDeadlineEndsAReplyThatKeepsComing) {
    // The body's second half comes after 3 s: within every idle limit, past the whole deadline.
    desktop::RequestLimits limits;
    // SetUp left the idle limit at 12 s, so only the total limit can stop this request. 700 ms
    // ends inside the 3 s pause, while 10 s leaves room for both halves.
    limits.totalMs = 700;
    EXPECT_FALSE(sendBounded("/stall-body", limits));
    EXPECT_EQ(status_, 200);
    EXPECT_EQ(error_, "The Gallery did not answer in time.");
    limits.totalMs = 10000;
    EXPECT_TRUE(sendBounded("/stall-body", limits)) << error_;
    EXPECT_EQ(text(), "1234567890");
}

TEST_F(HttpsRequest, ARaisedCancelEndsAStalledTransfer) {
    // Unanswered for 3 s; the cancel comes after 300 ms and a request that already sees it never starts.
    std::atomic<bool> cancel{false};
    desktop::RequestLimits limits;
    limits.cancel = &cancel;
    std::thread raiser([&cancel] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        cancel.store(true);
    });
    EXPECT_FALSE(sendBounded("/stall-status", limits));
    raiser.join();
    EXPECT_EQ(error_, "The Gallery request was cancelled.");
    EXPECT_EQ(status_, -1);
    // The flag is still raised, so even a path that would be answered at once gives the cancel
    // error.
    EXPECT_FALSE(sendBounded("/echo", limits));
    EXPECT_EQ(error_, "The Gallery request was cancelled.");
}

TEST_F(HttpsRequest, FailuresNameTheServiceThatWasAsked) {
    // The service name appears in lower case inside a sentence and with a capital at its start, as
    // in "the release service" and "Release service returned". closed picks a port without a
    // listener, and maxResponse is 100 so that the 200-byte reply is too large.
    struct Case {
        const char* service;
        const char* path;
        bool closed;
        std::size_t maxResponse;
        const char* error;
    };
    for (const Case& c : {Case{"Gallery", "/echo", true, 100, "Could not reach the Gallery (error 7)."},
                          Case{"release service", "/echo", true, 100, "Could not reach the release service (error 7)."},
                          Case{"release service", "/status/500/empty", false, 100, "Release service returned HTTP 500"},
                          Case{"release service", "/big/200", false, 100, "Release service response is too large."}}) {
        // Names the failing case in the test output, since all of them share the same checks.
        SCOPED_TRACE(std::string(c.service) + " " + c.path);
        target(folder_->file("ca.pem"), 12000, c.closed ? closedPort() : 0);
        desktop::RequestLimits limits;
        limits.service = c.service;
        limits.maxResponse = c.maxResponse;
        EXPECT_FALSE(sendBounded(c.path, limits));
        EXPECT_EQ(error_, c.error);
    }
}

TEST_F(HttpsRequest, APathTheAddressParserWouldChangeIsRefused) {
    // A "#" starts a fragment, which is not sent to a server, so the request would silently go to
    // "/echo". The path passes the first check, as the different error text shows, and is refused
    // while the request is being prepared.
    EXPECT_FALSE(send("GET", "/echo#fragment"));
    EXPECT_EQ(error_.rfind("Could not prepare the Gallery request (error ", 0), 0u) << error_;
}

}  // namespace
