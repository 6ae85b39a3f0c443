#include "branding/portal_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <thread>

#include "branding/portal_page.h"
#include "platform/services.h"
#include "portal_fixture.h"
#include "support/hostile_clients.h"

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
              std::string("HTTP/1.1 403 Forbidden\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 56") +
                  kHeadTail + "Connect using the code shown in Tamberlino Studio first.");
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

// Wrong codes lock the address that sent them; a request that could never be the code (no code,
// an empty one, one of another shape) counts nothing; and after pairing, others' wrong codes leave
// the paired browser's session alone.
TEST_F(PortalServer, CountsWrongCodesPerAddressAndNothingForMalformedOnes) {
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(bodyOf(send(request("POST", "/api/connect", bearer("000-000")), "127.0.0.9")), "Incorrect code.");
    }
    EXPECT_EQ(statusOf(send(request("POST", "/api/connect", bearer(kCode)), "127.0.0.9")),
              "HTTP/1.1 429 Too Many Requests");
    EXPECT_EQ(server.pairingLock(), transfer::PairingLock::SomeAddresses);
    for (int round = 0; round < 3; ++round) {
        for (const std::string& header : {std::string(), std::string("Authorization: Bearer \r\n"), bearer("4829150"),
                                         bearer("482-9150"), bearer(std::string(kCode) + " "), bearer("\"\""),
                                         std::string("Authorization: bearer 000-000\r\n")}) {
            const std::string reply = send("POST /api/connect HTTP/1.1\r\nHost: " + hostHeader() + "\r\n" + header + "\r\n");
            EXPECT_EQ(bodyOf(reply), "Incorrect code.") << header;
        }
    }
    for (int i = 0; i < 7; ++i) EXPECT_EQ(bodyOf(send(request("POST", "/api/connect", bearer("000-001")))), "Incorrect code.");
    const std::string token = pair();
    ASSERT_EQ(token.size(), 64u);
    for (int i = 0; i < 8; ++i) send(request("POST", "/api/connect", bearer("000-002")), "127.0.0.10");
    EXPECT_EQ(statusOf(authorisedSend(token, "GET", "/api/status")), "HTTP/1.1 200 OK");
}

// However many addresses guess, at most 100 wrong codes are answered in a run (a chance of 1 in
// 10,000 to find one of the 10^6 codes); then the right code is refused too, until a new start.
TEST_F(PortalServer, AHundredWrongCodesInAllLockPairingForEveryone) {
    int answered = 0;
    for (int peer = 0; peer < 13; ++peer) {
        const std::string from = "127.0.1." + std::to_string(peer + 1);
        for (int i = 0; i < 8; ++i) {
            if (statusOf(send(request("POST", "/api/connect", bearer("000-000")), from)) == "HTTP/1.1 403 Forbidden") ++answered;
        }
    }
    EXPECT_EQ(answered, 100);
    EXPECT_EQ(statusOf(send(request("POST", "/api/connect", bearer(kCode)))), "HTTP/1.1 429 Too Many Requests");
    EXPECT_EQ(server.pairingLock(), transfer::PairingLock::Everyone);
    server.stop();
    ASSERT_TRUE(startPortal("A", "B", "C"));
    EXPECT_EQ(server.pairingLock(), transfer::PairingLock::None);
    EXPECT_FALSE(pair().empty());
}

TEST_F(PortalServer, OnlyThePairedAddressMayUseTheToken) {
    const std::string first = address;
    const std::string token = pair();
    ASSERT_FALSE(token.empty());
    const std::string other = "127.0.0.2";
    EXPECT_EQ(statusOf(send(request("GET", "/api/status", bearer(token)), other)), "HTTP/1.1 403 Forbidden");

    // Pairing from a second device takes the session over, and the first page is told so; a token
    // this run never gave out is only told to connect.
    const std::string taken = pair(other);
    ASSERT_FALSE(taken.empty());
    EXPECT_EQ(bodyOf(send(request("GET", "/api/status", bearer(token)))),
              "Another device connected to Tamberlino Studio with the code, so this page was disconnected.");
    EXPECT_EQ(bodyOf(send(request("GET", "/api/status", bearer(std::string(64, 'a'))))),
              "Connect using the code shown in Tamberlino Studio first.");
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
        EXPECT_EQ(statusOf(send(request("POST", "/api/connect", bearer("000-000")))), "HTTP/1.1 403 Forbidden");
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

// A normal request of the paired browser is answered while four clients, each from its own
// address, try to hold the portal: a trickled head, a refused upload whose body is trickled, a
// silent connection, and an unpaired bundle import of the largest length trickled on. The normal
// client's p99 stays within a second.
TEST_F(PortalServer, AnswersANormalClientWhileFourHostileClientsHoldConnections) {
    const std::string token = pair();
    ASSERT_FALSE(token.empty());
    const std::string hostLine = "Host: " + hostHeader() + "\r\n";
    hostile::Crowd crowd(address, BrandingConfigServer::kPort,
                         {{"GET / HTTP/1.1\r\n" + hostLine + "X-Slow: ", "abcdefgh"},
                          {"PUT /api/logo HTTP/1.1\r\n" + hostLine + "Content-Length: 100000\r\n\r\n\x89PNG", "x"},
                          {"", ""},
                          {"POST /api/bundle HTTP/1.1\r\n" + hostLine + "Content-Length: 8404992\r\n\r\n", "y"}});
    ASSERT_TRUE(crowd.waitUntilAllConnected(std::chrono::seconds(10)));
    const auto answers = hostile::normalRequests(address, BrandingConfigServer::kPort,
                                                 request("GET", "/api/status", bearer(token)), "", 10,
                                                 std::chrono::milliseconds(500), std::chrono::seconds(25));
    crowd.stop();
    for (const hostile::Answer& answer : answers) EXPECT_EQ(bodyOf(answer.reply), "{\"connected\":true}");
    hostile::expectPromptAnswers(answers);
    EXPECT_GE(crowd.connections(), 4);
}

// 50 heads trickled a byte a second and 250 silent connections, all from one address or each from
// its own: none of them holds a worker, so a normal client's page requests are all answered with a
// p99 within a second (they take milliseconds). About 7 s.
class PortalCrowd : public Portal, public testing::WithParamInterface<bool> {};

TEST_P(PortalCrowd, AnswersANormalClientBesideSlowHeadsAndIdleConnections) {
    ASSERT_TRUE(hostile::roomForDescriptors(800)) << "the hard limit of open files is too low for 300 connections";
    const std::string hostLine = "Host: " + hostHeader() + "\r\n";
    const bool oneAddress = GetParam();
    hostile::Crowd crowd(address, BrandingConfigServer::kPort, hostile::slowHeadsAndIdle("GET / HTTP/1.1\r\n" + hostLine),
                         oneAddress ? std::vector<std::string>{"127.0.0.201"} : hostile::manySources(300));
    ASSERT_TRUE(crowd.waitUntilAllConnected(std::chrono::seconds(20)));
    const auto answers = hostile::normalRequests(address, BrandingConfigServer::kPort, request("GET", "/"), "127.0.0.1",
                                                 20, std::chrono::milliseconds(250), std::chrono::seconds(25));
    crowd.stop();
    const std::string page = branding::portal::page("Tamberlino Studio", "Tamberlino", "Tamberlinos");
    for (const hostile::Answer& answer : answers) EXPECT_EQ(bodyOf(answer.reply), page);
    hostile::expectPromptAnswers(answers);
    EXPECT_GE(crowd.connections(), 300);
}

INSTANTIATE_TEST_SUITE_P(Sources, PortalCrowd, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& param) {
                             return param.param ? "FromOneAddress" : "FromManyAddresses";
                         });

// A paired browser uploading slowly (20 KiB/s, a weak link) holds no lock while its body arrives:
// status polls of that browser, more of them at once than there are workers, and an unpaired page
// request are all answered while the upload is still arriving.
TEST_F(PortalServer, ASlowPairedUploadHoldsUpNobody) {
    using Clock = std::chrono::steady_clock;
    const std::string token = pair();
    ASSERT_FALSE(token.empty());
    constexpr std::size_t kSize = 120 * 1024;
    const int fd = loopback::connectTo(address, BrandingConfigServer::kPort);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(loopback::sendAll(fd, "PUT /api/logo HTTP/1.1\r\nHost: " + hostHeader() + "\r\n" + bearer(token) +
                                          "Content-Length: " + std::to_string(kSize) + "\r\n\r\n"));
    const std::string logo = std::string("\x89PNG\r\n\x1A\n", 8) + std::string(kSize - 8, 'L');
    Clock::time_point uploadEnd;
    std::string uploadReply;
    std::thread uploader([&] {
        constexpr std::size_t kStep = 2048;
        auto next = Clock::now();
        for (std::size_t sent = 0; sent < kSize; sent += kStep) {
            std::this_thread::sleep_until(next);
            next += std::chrono::milliseconds(100);
            if (!loopback::sendAll(fd, std::string_view(logo).substr(sent, kStep))) break;
        }
        uploadEnd = Clock::now();
        uploadReply = loopback::readAll(fd, 20000);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the upload is under way

    std::vector<Clock::time_point> answered(12);
    std::vector<std::string> replies(12);
    std::vector<std::thread> clients;
    for (std::size_t i = 0; i < 11; ++i) {
        clients.emplace_back([&, i] {
            replies[i] = authorisedSend(token, "GET", "/api/status");
            answered[i] = Clock::now();
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    replies[11] = send(request("GET", "/"), "127.0.0.33");
    answered[11] = Clock::now();
    for (std::thread& client : clients) client.join();
    uploader.join();
    ::close(fd);

    // Seconds each answer came before the upload's last byte went out.
    const auto ahead = [&](std::size_t i) { return std::chrono::duration<double>(uploadEnd - answered[i]).count(); };
    for (std::size_t i = 0; i < 11; ++i) {
        EXPECT_EQ(bodyOf(replies[i]), "{\"connected\":true}") << i;
        EXPECT_GT(ahead(i), 0.0) << i;
    }
    EXPECT_EQ(statusOf(replies[11]), "HTTP/1.1 200 OK");
    EXPECT_GT(ahead(11), 0.0);
    EXPECT_EQ(bodyOf(uploadReply), "Logo received.");
    EXPECT_EQ(fileText(dataFile("branding-logo.pending")), logo);
}

// The session is checked from the head: an unpaired upload is refused before any of its body.
TEST_F(PortalServer, RefusesAnUnpairedUploadBeforeItsBody) {
    const int fd = loopback::connectTo(address, BrandingConfigServer::kPort);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(loopback::sendAll(fd, "POST /api/bundle HTTP/1.1\r\nContent-Length: 8404992\r\n\r\nPK"));
    const std::string reply = loopback::readAll(fd, 10000);
    ::close(fd);
    EXPECT_EQ(statusOf(reply), "HTTP/1.1 403 Forbidden");
    EXPECT_EQ(bodyOf(reply), "Connect using the code shown in Tamberlino Studio first.");
}

// The paired browser's body must keep the minimum pace too.
TEST_F(PortalServer, CutsABodyThatFallsBehindTheMinimumPace) {
    const std::string token = pair();
    ASSERT_FALSE(token.empty());
    const int fd = loopback::connectTo(address, BrandingConfigServer::kPort);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(loopback::sendAll(fd, "PUT /api/logo HTTP/1.1\r\n" + bearer(token) + "Content-Length: 100000\r\n\r\n\x89PNG"));
    const std::string reply = hostile::trickleUntilAnswered(fd);
    ::close(fd);
    EXPECT_EQ(statusOf(reply), "HTTP/1.1 400 Bad Request");
    EXPECT_EQ(bodyOf(reply), "Invalid request.");
    EXPECT_FALSE(std::filesystem::exists(dataFile("branding-logo.pending")));
}

TEST_F(PortalServer, RefusesForeignHostsAndOriginsWithoutCountingThem) {
    const std::vector<std::string> refused = hostile::foreignHeaders(address, BrandingConfigServer::kPort, 8766);
    // More refusals than the wrong codes pairing tolerates, each carrying the right code.
    for (int round = 0; round < 2; ++round) {
        for (const std::string& headers : refused) {
            const std::string reply = send("POST /api/connect HTTP/1.1\r\n" + headers + bearer(kCode) + "\r\n");
            EXPECT_EQ(statusOf(reply), "HTTP/1.1 403 Forbidden") << headers;
            EXPECT_EQ(bodyOf(reply), "Open this page at the address shown in the app.") << headers;
        }
    }
    EXPECT_EQ(statusOf(send("GET / HTTP/1.1\r\nHost: rebound.example:8767\r\n\r\n")), "HTTP/1.1 403 Forbidden");
    EXPECT_FALSE(server.isConnected());
    // Wrong codes are still counted: seven of them leave the eighth try, which pairs.
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(bodyOf(send(request("POST", "/api/connect", bearer("000-000")))), "Incorrect code.");
    }
    for (const std::string& headers : hostile::ownHeaders(address, BrandingConfigServer::kPort)) {
        const std::string reply = send("POST /api/connect HTTP/1.1\r\n" + headers + bearer(kCode) + "\r\n");
        EXPECT_EQ(statusOf(reply), "HTTP/1.1 200 OK") << headers;
    }
    EXPECT_TRUE(server.isConnected());
}

}  // namespace
