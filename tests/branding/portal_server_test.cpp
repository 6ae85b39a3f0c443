#include "branding/portal_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <thread>

#include "platform/services.h"
#include "portal_fixture.h"

namespace {

using namespace portaltest;
using loopback::bodyOf;
using loopback::statusOf;

constexpr const char* kHeadTail =
    "\r\nConnection: close\r\nCache-Control: no-store\r\n"
    "X-Content-Type-Options: nosniff\r\nReferrer-Policy: no-referrer\r\nX-Frame-Options: DENY\r\n"
    "Content-Security-Policy: default-src 'none'; style-src 'unsafe-inline'; script-src 'unsafe-inline'; "
    "img-src 'self' blob:; font-src 'self'; connect-src 'self'; base-uri 'none'; form-action 'self'\r\n\r\n";

using PortalServer = Portal;

TEST_F(PortalServer, RepliesCarryTheWholeHeaderBlock) {
    EXPECT_TRUE(server.isRunning());
    EXPECT_EQ(send(request("GET", "/api/health")),
              std::string("HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 41") +
                  kHeadTail + "Branding portal build: save-diagnostics-1");
    EXPECT_EQ(send(request("GET", "/favicon.ico")),
              std::string("HTTP/1.1 204 No Content\r\nContent-Type: image/x-icon\r\nContent-Length: 0") + kHeadTail);
    EXPECT_EQ(send(request("GET", "/api/status")),
              std::string("HTTP/1.1 403 Forbidden\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 46") +
                  kHeadTail + "Connect using the code shown in the app first.");
}

TEST_F(PortalServer, PairingHandsOutAFreshTokenForTheRightCode) {
    EXPECT_FALSE(server.isConnected());
    const std::string token = pair();
    EXPECT_TRUE(std::regex_match(token, std::regex("[0-9a-f]{64}"))) << token;
    EXPECT_TRUE(server.isConnected());
    EXPECT_EQ(bodyOf(authorisedSend(token, "GET", "/api/status")), "{\"connected\":true}");

    // Each right code pairs again with a new token; the old one stops working.
    const std::string second = pair();
    ASSERT_FALSE(second.empty());
    EXPECT_NE(second, token);
    EXPECT_EQ(statusOf(authorisedSend(token, "GET", "/api/status")), "HTTP/1.1 403 Forbidden");
    EXPECT_EQ(statusOf(authorisedSend(second, "GET", "/api/status")), "HTTP/1.1 200 OK");
}

TEST_F(PortalServer, CodeComparison) {
    struct Case {
        std::string header;
        bool pairs;
    };
    const std::string code = kCode;
    for (const Case& c : {Case{bearer("\"" + code + "\""), true}, Case{bearer("48\"2-9\"15"), true},
                          Case{bearer(code + "0"), false}, Case{bearer(code.substr(0, 6)), false},
                          Case{bearer(code + " "), false}, Case{"authorization: Bearer " + code + "\r\n", false},
                          Case{"Authorization: bearer " + code + "\r\n", false}, Case{"", false}}) {
        const std::string reply = send(request("POST", "/api/connect", c.header));
        if (c.pairs) {
            EXPECT_EQ(statusOf(reply), "HTTP/1.1 200 OK") << c.header;
        } else {
            EXPECT_EQ(statusOf(reply), "HTTP/1.1 403 Forbidden") << c.header;
            EXPECT_EQ(bodyOf(reply), "Incorrect code.");
        }
    }
}

TEST_F(PortalServer, EightWrongCodesLockPairingUntilTheNextStart) {
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(bodyOf(send(request("POST", "/api/connect", bearer("000-000")))), "Incorrect code.");
    }
    const std::string refused = send(request("POST", "/api/connect", bearer(kCode)));
    EXPECT_EQ(statusOf(refused), "HTTP/1.1 429 Too Many Requests");
    EXPECT_EQ(bodyOf(refused), "Close and reopen the portal in the app to try again.");
    server.stop();
    EXPECT_FALSE(server.isRunning());
    ASSERT_TRUE(startPortal("A", "B", "C"));
    EXPECT_FALSE(pair().empty());
}

TEST_F(PortalServer, OnlyThePairedAddressMayUseTheToken) {
    const std::string first = address;
    const std::string token = pair();
    ASSERT_FALSE(token.empty());
    const std::string other = "127.0.0.2";
    EXPECT_EQ(statusOf(send(request("GET", "/api/status", bearer(token)), other)), "HTTP/1.1 403 Forbidden");

    // Pairing from a second device takes the session over.
    const std::string taken = pair(other);
    ASSERT_FALSE(taken.empty());
    EXPECT_EQ(bodyOf(send(request("GET", "/api/status", bearer(token)))),
              "Connect using the code shown in the app first.");
    EXPECT_EQ(statusOf(send(request("GET", "/api/status", bearer(taken)))), "HTTP/1.1 403 Forbidden");
    EXPECT_EQ(statusOf(send(request("GET", "/api/status", bearer(taken)), other)), "HTTP/1.1 200 OK");
}

TEST_F(PortalServer, NoRandomBytesNoSession) {
    desktop::Services failing{};
    failing.randomBytes = [](void*, std::uint64_t) { return false; };
    {
        desktop::ScopedServices scoped(failing);
        const std::string reply = send(request("POST", "/api/connect", bearer(kCode)));
        EXPECT_EQ(statusOf(reply), "HTTP/1.1 500 Internal Server Error");
        EXPECT_EQ(bodyOf(reply), "Could not create session.");
        EXPECT_FALSE(server.isConnected());
    }
    // Not counted as a wrong code: eight more wrong ones are still answered with 403.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(statusOf(send(request("POST", "/api/connect", bearer("1")))), "HTTP/1.1 403 Forbidden");
    }
}

TEST_F(PortalServer, SavesAreReportedOnce) {
    EXPECT_FALSE(server.takeConfigUpdate());
    const std::string token = pair();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(bodyOf(authorisedSend(token, "POST", "/api/config", "app=A&singular=B&plural=C")), "Saved.");
    }
    EXPECT_TRUE(server.takeConfigUpdate());
    EXPECT_FALSE(server.takeConfigUpdate());
}

TEST_F(PortalServer, LogsEventsWithoutSecrets) {
    send(request("POST", "/api/connect", bearer("111-111")));
    const std::string token = pair();
    authorisedSend(token, "POST", "/api/config", "app=A&singular=B&plural=C");
    authorisedSend(token, "PUT", "/api/loading/3", std::string("\x89PNG\r\n\x1A\n", 8));
    const std::string log = fileText(dataFile("branding-server.log"));
    EXPECT_TRUE(std::regex_match(log, std::regex("[0-9]+ pairing rejected\n"
                                                 "[0-9]+ paired PC session\n"
                                                 "[0-9]+ branding settings saved\n"
                                                 "[0-9]+ loading frame uploaded: 3\n")))
        << log;
    EXPECT_EQ(log.find(kCode), std::string::npos);
    EXPECT_EQ(log.find("482915"), std::string::npos);
    EXPECT_EQ(log.find("111-111"), std::string::npos);
    EXPECT_EQ(log.find(token.substr(0, 8)), std::string::npos);
}

TEST_F(PortalServer, StartFailuresLeaveItStoppedButTakeTheNames) {
    BrandingConfigServer other;
    std::string error;
    EXPECT_FALSE(other.start("::1", data.path().string(), assets, kCode, error, "Bad <App>", "x", "y"));
    EXPECT_EQ(error, "Could not start the portal on port 8767.");
    EXPECT_FALSE(other.isRunning());
    // The names are the process's: the running portal's page now shows the new ones.
    EXPECT_NE(send(request("GET", "/")).find("value=\"Bad &lt;App&gt;\""), std::string::npos);

    // The port on this address is held by the running portal.
    EXPECT_FALSE(other.start(address, data.path().string(), assets, kCode, error, "A", "B", "C"));
    EXPECT_EQ(error, "Could not start the portal on port 8767.");
    EXPECT_FALSE(other.takeConfigUpdate());
    EXPECT_FALSE(other.isConnected());
    other.stop();
}

TEST_F(PortalServer, ANewStartForgetsThePairing) {
    const std::string token = pair();
    ASSERT_FALSE(token.empty());
    ASSERT_TRUE(startPortal("A", "B", "C"));  // stops the first run, then binds again at once
    EXPECT_EQ(statusOf(authorisedSend(token, "GET", "/api/status")), "HTTP/1.1 403 Forbidden");
    EXPECT_FALSE(server.isConnected());
}

TEST_F(PortalServer, StopEndsAStalledRequestPromptly) {
    const int fd = loopback::connectTo(address, BrandingConfigServer::kPort);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(loopback::sendAll(fd, "POST /api/config HTTP/1.1\r\nContent-Length: 100\r\n\r\napp="));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto before = std::chrono::steady_clock::now();
    server.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
    EXPECT_FALSE(server.isRunning());
    ::close(fd);
    server.stop();  // stopping a stopped server does nothing
}

}  // namespace
