/*
 * Drives a real AudioUploadServer over loopback sockets and checks its replies, the files left in
 * the upload folder and the state the app polls. The TransferServer fixture gives each test its
 * own temporary folders and server. A test calls start, usually stores the result of pair in
 * token, and then sends requests from soundRequest or photoRequest, which read token at the moment
 * they are called. Parameterised suites on the same fixture cover fonts, uploads, photo options
 * and crowds of connections, while the start failures use servers of their own.
 */
#include "transfer/audio_upload_server.h"

#include "platform/services.h"
#include "support/hostile_clients.h"
#include "support/loopback_client.h"
#include "support/temp_folder.h"
#include "transfer/pages.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

namespace {

namespace fs = std::filesystem;
// start is given no port, so this must equal the one the server listens on; tests keep apart by
// address instead.
constexpr std::uint16_t kPort = 8766;
// The pairing requests below spell this code out literally, so a change here has to be made there
// too.
constexpr const char* kCode = "123-456";

// The reply every text answer must be, written out here rather than taken from the server.
std::string textReply(const std::string& statusAndReason, const std::string& body) {
    // Callers compare the whole reply as one string, so the order of the headers is part of what
    // they check.
    return "HTTP/1.1 " + statusAndReason + "\r\n" +
           "Content-Type: text/plain; charset=utf-8\r\n"
           "Content-Length: " + std::to_string(body.size()) + "\r\n"
           "Connection: close\r\n"
           "Cache-Control: no-store\r\n"
           "X-Content-Type-Options: nosniff\r\n"
           "Referrer-Policy: no-referrer\r\n"
           "X-Frame-Options: DENY\r\n"
           "\r\n" + body;
}

// A file that does not exist reads as an empty string, so a comparison with a non-empty body fails
// and does not throw.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A 12-byte body that passes the container check; longer bodies are padded with zeros.
std::string wavBody(std::size_t size) {
    // The explicit 12 keeps the zero bytes at which a plain C string would end. resize also
    // shortens: wavBody(11) loses the last letter of WAVE.
    std::string body("RIFF\x04\0\0\0WAVE", 12);
    body.resize(size, '\0');
    return body;
}

class TransferServer : public testing::Test {
protected:
    // Makes the folders but does not start the server, so that a test can choose the start options
    // or put a font in place first.
    void SetUp() override {
        fs::create_directories(uploads);
        fs::create_directories(assets / "fonts");
    }
    // Runs after a failed assertion too, so the server is stopped before its folders are removed.
    void TearDown() override { server.stop(); }

    // Starts on a free random loopback address; the port is always 8766.
    void start(bool photoMode = false, const std::string& note = "Flip", const std::string& app = "Tamberlino Studio") {
        std::string error;
        // An address on which the server cannot start, for example because the port is taken
        // there, is dropped for another random one. The test fails after 40 tries, with the last
        // error. FAIL leaves this helper and not the test body that called it.
        for (int attempt = 0; attempt < 40; ++attempt) {
            address = loopback::randomAddress();
            if (server.start(address, uploads.string(), assets.string(), kCode, error, photoMode, note, app)) return;
        }
        FAIL() << error;
    }

    // The address with its port, as a browser writes it in Host. A request without a Host header
    // is accepted as well; pair sends none.
    std::string host() const { return address + ":" + std::to_string(kPort); }

    std::string send(const std::string& request, const std::string& from = "127.0.0.1") {
        return loopback::exchange(address, kPort, request, from);
    }

    // Returns the body whatever the status: the 64-character token on success, else the text of
    // the refusal. That is why tests check the size before they rely on it.
    std::string pair(const std::string& from = "127.0.0.1") {
        return loopback::bodyOf(send("POST /api/connect HTTP/1.1\r\nAuthorization: Bearer 123-456\r\n\r\n", from));
    }

    // The default length, npos, declares the true body size. A larger value announces bytes that
    // are not in the request, which keeps an upload open for the tests that cut or trickle it.
    std::string soundRequest(const std::string& track, const std::string& body, const std::string& type = "audio/wav",
                             std::size_t length = std::string::npos) {
        return "POST /api/upload HTTP/1.1\r\nAuthorization: Bearer " + token + "\r\nContent-Type: " + type +
               "\r\nX-Audio-Track: " + track + "\r\nContent-Length: " +
               std::to_string(length == std::string::npos ? body.size() : length) + "\r\n\r\n" + body;
    }

    // options holds whole header lines, each with its own line end, because they are pasted in
    // just before Content-Length.
    std::string photoRequest(const std::string& options, const std::string& body,
                             const std::string& type = "application/octet-stream") {
        return "POST /api/photo HTTP/1.1\r\nAuthorization: Bearer " + token + "\r\nContent-Type: " + type + "\r\n" +
               options + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    }

    std::string status() {
        return loopback::bodyOf(send("GET /api/status HTTP/1.1\r\nAuthorization: Bearer " + token + "\r\n\r\n"));
    }

    // The order of these members matters: uploads and assets are built from root, and server,
    // declared last, is destroyed before root deletes the folders.
    testsupport::TempFolder root;
    fs::path uploads = root.path() / "import";
    fs::path assets = root.path() / "assets";
    std::string address;
    // Empty until a test stores the result of pair; requests built before that carry no usable
    // token.
    std::string token;
    AudioUploadServer server;
};

// A set of options the server accepts, with X and Y at the edge of their ranges: -301 and 181 are
// refused. PhotoOptionChecks changes one line of it at a time.
const std::string kPhotoOptions =
    "X-Photo-Mode: ink\r\nX-Photo-Dither: ordered\r\nX-Photo-Layer: 2\r\nX-Photo-Size: 150\r\n"
    "X-Photo-X: -300\r\nX-Photo-Y: 180\r\n";

TEST_F(TransferServer, ServesThePageWithItsPolicyByteForByte) {
    start(false, "Fl<i>p");
    // The expected body comes from brandedPage itself, so this test pins the headers, the byte
    // count and the choice of page, not the wording of the page.
    const std::string page = brandedPage(kSoundPage, "Fl<i>p", "Tamberlino Studio");
    EXPECT_EQ(send("GET / HTTP/1.1\r\nHost: " + address + ":8766\r\n\r\n"),
              "HTTP/1.1 200 OK\r\n"
              "Content-Type: text/html; charset=utf-8\r\n"
              "Content-Length: " + std::to_string(page.size()) + "\r\n"
              "Connection: close\r\n"
              "Cache-Control: no-store\r\n"
              "X-Content-Type-Options: nosniff\r\n"
              "Referrer-Policy: no-referrer\r\n"
              "X-Frame-Options: DENY\r\n"
              "Content-Security-Policy: default-src 'none'; style-src 'unsafe-inline'; script-src 'unsafe-inline'; "
              "img-src 'self' blob:; font-src 'self'; connect-src 'self'; base-uri 'none'; form-action 'self'\r\n"
              "\r\n" + page);
    // The same server object is started again in photo mode, which changes the page behind the
    // same path.
    server.stop();
    start(true);
    EXPECT_EQ(loopback::bodyOf(send("GET / HTTP/1.0\r\n\r\n")), brandedPage(kPhotoPage, "Flip", "Tamberlino Studio"));
}

TEST_F(TransferServer, AnswersEveryOtherRouteOfTheTable) {
    start();
    // Before pairing there is no token to send, and the status route answers with the refusal that
    // names the app.
    EXPECT_EQ(send("GET /api/status HTTP/1.1\r\n\r\n"), textReply("403 Forbidden", "Connect to Tamberlino Studio first."));
    token = pair();
    ASSERT_EQ(token.size(), 64u);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
    // Pairing again from the same address returns the token already given out and does not start a
    // second session.
    EXPECT_EQ(send("POST /api/connect HTTP/1.1\r\nAuthorization: Bearer 123-456\r\n\r\n"), textReply("200 OK", token));
    EXPECT_EQ(send("GET /api/status HTTP/1.1\r\nAuthorization: Bearer " + token + "\r\n\r\n"),
              textReply("200 OK", "processing"));
    // Paths match exactly, so a query or a trailing slash makes another path, and a known path
    // with the wrong method is not found either. The photo route is missing here because start()
    // leaves photo mode off.
    for (const char* request : {"GET /nothing HTTP/1.1\r\n\r\n", "GET /?x HTTP/1.1\r\n\r\n", "GET /api/status/ HTTP/1.1\r\n\r\n",
                                "POST / HTTP/1.1\r\n\r\n", "POST /api/photo HTTP/1.1\r\n\r\n"}) {
        EXPECT_EQ(send(request), textReply("404 Not Found", "Not found.")) << request;
    }
}

// One font file on disk and whether the route should serve it; size 0 with exists true is an empty
// file.
struct FontCase {
    std::size_t size;  // 0 with exists false: no file
    bool exists;
    bool served;
};

class FontRoute : public TransferServer, public testing::WithParamInterface<FontCase> {};

TEST_P(FontRoute, ServesOnlyAReadableFontOfAllowedSize) {
    // The file is written before start, so the result does not depend on when the server reads it.
    if (GetParam().exists) {
        std::ofstream(assets / "fonts" / "interface.otf", std::ios::binary) << std::string(GetParam().size, 'F');
    }
    start();
    const std::string reply = send("GET /assets/font HTTP/1.1\r\n\r\n");
    if (!GetParam().served) {
        EXPECT_EQ(reply, textReply("404 Not Found", "Asset not found."));
        return;
    }
    EXPECT_EQ(loopback::statusOf(reply), "HTTP/1.1 200 OK");
    EXPECT_NE(reply.find("\r\nContent-Type: font/otf\r\nContent-Length: " + std::to_string(GetParam().size) + "\r\n"),
              std::string::npos);
    // The content policy belongs to the page reply; the font goes out without it.
    EXPECT_EQ(reply.find("Content-Security-Policy"), std::string::npos);
    EXPECT_EQ(loopback::bodyOf(reply), std::string(GetParam().size, 'F'));
}

// 4194304 is 4 * 1024 * 1024, the largest size served; one byte more is refused, and so is an
// empty file, with the same reply as a missing one.
INSTANTIATE_TEST_SUITE_P(Sizes, FontRoute,
                         testing::Values(FontCase{0, false, false}, FontCase{0, true, false}, FontCase{1, true, true},
                                         FontCase{4194304, true, true}, FontCase{4194305, true, false}));

TEST_F(TransferServer, RefusesMalformedRequests) {
    start();
    EXPECT_EQ(send("GET / HTTP/2.0\r\n\r\n"), textReply("400 Bad Request", "Invalid HTTP version."));
    // A request line without a version gets the same answer as one with an unsupported version.
    EXPECT_EQ(send("GET /\r\n\r\n"), textReply("400 Bad Request", "Invalid HTTP version."));
    EXPECT_EQ(send("GET / HTTP/1.1\r\nNo colon here\r\n\r\n"), textReply("400 Bad Request", "Malformed request header."));
    // A 20 KB head without its blank line, sent whole before the reply is read.
    EXPECT_EQ(send("GET / HTTP/1.1\r\nX: " + std::string(20 * 1024, 'a')), textReply("400 Bad Request", "Invalid HTTP request."));
    // Half-closing the socket tells the server that no more of the head will come, while this side
    // can still read the refusal.
    const int fd = loopback::connectTo(address, kPort, "127.0.0.1");
    ASSERT_GE(fd, 0);
    loopback::sendAll(fd, "GET / HTTP/1.1\r\n");
    ::shutdown(fd, SHUT_WR);
    EXPECT_EQ(loopback::readAll(fd), textReply("400 Bad Request", "Invalid HTTP request."));
    ::close(fd);
}

TEST_F(TransferServer, AllowsEightWrongCodesThenRefusesEvenTheRightOne) {
    start();
    // Each of the eight wrong codes still gets the ordinary refusal; the lock shows on the ninth
    // request, although that one carries the right code.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(send("POST /api/connect HTTP/1.1\r\nAuthorization: Bearer 123-457\r\n\r\n"),
                  textReply("403 Forbidden", "Connection code is incorrect."));
    }
    EXPECT_EQ(send("POST /api/connect HTTP/1.1\r\nAuthorization: Bearer 123-456\r\n\r\n"),
              textReply("429 Too Many Requests", "Too many incorrect codes. Reopen Sound for a new code."));
    // The locked request with the right code must not have opened a session.
    EXPECT_FALSE(server.isConnected());
}

// Wrong codes lock the address that sent them, not the browser of the person at the computer; a
// request that could never be the code (no code, an empty one, one of another shape) counts nothing.
TEST_F(TransferServer, CountsWrongCodesPerAddressAndNothingForMalformedOnes) {
    start();
    const std::string wrong = textReply("403 Forbidden", "Connection code is incorrect.");
    const std::string locked = textReply("429 Too Many Requests", "Too many incorrect codes. Reopen Sound for a new code.");
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(send("POST /api/connect HTTP/1.1\r\nAuthorization: Bearer 000-000\r\n\r\n", "127.0.0.9"), wrong);
    }
    EXPECT_EQ(send("POST /api/connect HTTP/1.1\r\nAuthorization: Bearer 123-456\r\n\r\n", "127.0.0.9"), locked);
    EXPECT_EQ(server.pairingLock(), transfer::PairingLock::SomeAddresses);
    for (int round = 0; round < 3; ++round) {
        for (const std::string authorization :
             {"", "Authorization:\r\n", "Authorization: Bearer \r\n", "Authorization: Bearer\r\n",
              "Authorization: Bearer 1234567\r\n", "Authorization: Bearer 12-3456\r\n",
              "Authorization: bearer 000-000\r\n", "Authorization: Basic 000-000\r\n"}) {
            EXPECT_EQ(send("POST /api/connect HTTP/1.1\r\n" + authorization + "\r\n"), wrong) << authorization;
        }
    }
    // Seven real wrong codes stay one below the limit of eight. Had a single malformed request
    // been counted, the limit would be reached here and the pairing below would be refused.
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(send("POST /api/connect HTTP/1.1\r\nAuthorization: Bearer 000-001\r\n\r\n"), wrong);
    }
    EXPECT_EQ(pair().size(), 64u);
    EXPECT_TRUE(server.isConnected());
}

// However many addresses guess, at most 100 wrong codes are answered in a run (a chance of 1 in
// 10,000 to find one of the 10^6 codes); then the right code is refused too, until a new start.
TEST_F(TransferServer, AHundredWrongCodesInAllLockPairingForEveryone) {
    start();
    int answered = 0;
    // 13 addresses with 8 tries each send 104 wrong codes. The first twelve use 96, so the last
    // address gets four ordinary refusals, 100 in all, and then another answer. No address goes
    // beyond its own eight, so it is the common limit that stops it.
    for (int peer = 0; peer < 13; ++peer) {
        const std::string from = "127.0.1." + std::to_string(peer + 1);
        for (int i = 0; i < 8; ++i) {
            const std::string reply = send("POST /api/connect HTTP/1.1\r\nAuthorization: Bearer 000-000\r\n\r\n", from);
            if (loopback::statusOf(reply) == "HTTP/1.1 403 Forbidden") ++answered;
        }
    }
    EXPECT_EQ(answered, 100);
    EXPECT_EQ(loopback::statusOf(send("POST /api/connect HTTP/1.1\r\nAuthorization: Bearer 123-456\r\n\r\n")),
              "HTTP/1.1 429 Too Many Requests");
    EXPECT_EQ(server.pairingLock(), transfer::PairingLock::Everyone);
    EXPECT_FALSE(server.isConnected());
    // A new start clears both the counts and the lock.
    server.stop();
    start();
    EXPECT_EQ(server.pairingLock(), transfer::PairingLock::None);
    EXPECT_EQ(pair().size(), 64u);
}

TEST_F(TransferServer, PairsOneAddressAndMatchesHeadersWhateverTheirCase) {
    start();
    EXPECT_EQ(send("POST /api/connect HTTP/1.1\r\n\r\n"), textReply("403 Forbidden", "Connection code is incorrect."));
    EXPECT_EQ(send("POST /api/connect HTTP/1.1\r\nAuthorization: Bearer 123-4567\r\n\r\n"),
              textReply("403 Forbidden", "Connection code is incorrect."));
    // The header name is in capitals, and the spaces and tabs around the value are stripped before
    // the code is compared.
    const std::string reply = send("POST /api/connect HTTP/1.0\r\nAUTHORIZATION: \t Bearer 123-456 \t\r\n\r\n");
    ASSERT_EQ(loopback::statusOf(reply), "HTTP/1.1 200 OK");
    token = loopback::bodyOf(reply);
    EXPECT_TRUE(server.isConnected());
    EXPECT_EQ(pair(), token);
    EXPECT_EQ(send("POST /api/connect HTTP/1.1\r\nAuthorization: Bearer 123-456\r\n\r\n", "127.0.0.2"),
              textReply("409 Conflict", "Another device is already connected. Reopen Sound to pair again."));
    // The token from another address, a wrong token, a repeated header: refused and not counted.
    const std::string gate = textReply("403 Forbidden", "Connect to Tamberlino Studio first.");
    EXPECT_EQ(send("GET /api/status HTTP/1.1\r\nAuthorization: Bearer " + token + "\r\n\r\n", "127.0.0.2"), gate);
    EXPECT_EQ(send("GET /api/status HTTP/1.1\r\nAuthorization: Bearer x" + token + "\r\n\r\n"), gate);
    // Of two Authorization headers the later one counts, whatever the case of its name: a good
    // token followed by "no" is refused, and the other order below is accepted.
    EXPECT_EQ(send("GET /api/status HTTP/1.1\r\nAuthorization: Bearer " + token + "\r\nauthorization: no\r\n\r\n"), gate);
    EXPECT_EQ(send("GET /api/status HTTP/1.1\r\nauthorization: no\r\nAuthorization: Bearer " + token + "\r\n\r\n"),
              textReply("200 OK", "processing"));
    // The refusals above leave the session as it was.
    EXPECT_EQ(pair(), token);
}

// One upload and its expected outcome. reply joins status and text with ": ", and the test splits
// it at the first such pair.
struct UploadCase {
    const char* name;
    std::string track;
    std::size_t size;
    std::string type;
    std::string reply;  // expected status line and text; empty when accepted
};

class SoundUploadChecks : public TransferServer, public testing::WithParamInterface<UploadCase> {};

TEST_P(SoundUploadChecks, AnswerInTheirOrder) {
    start();
    token = pair();
    const UploadCase& c = GetParam();
    const std::string reply = send(soundRequest(c.track, wavBody(c.size), c.type));
    // Starts at -1, so the refused cases can check that no slot number is reported.
    int slot = -1;
    if (c.reply.empty()) {
        EXPECT_EQ(reply, textReply("200 OK", "WAV received by Tamberlino Studio. Importing now."));
        EXPECT_EQ(readFile(uploads / ("audio-transfer-" + c.track + ".wav")), wavBody(c.size));
        EXPECT_TRUE(server.takeCompletedUpload(slot));
        // The slot is the number of the track: track "3" gives slot 3.
        EXPECT_EQ(slot, c.track[0] - '0');
    } else {
        // For example "415 Unsupported Media Type: Select a WAV audio file." splits into the
        // status line's part before the colon and the body after the space.
        const std::size_t colon = c.reply.find(": ");
        EXPECT_EQ(reply, textReply(c.reply.substr(0, colon), c.reply.substr(colon + 2)));
        EXPECT_FALSE(server.takeCompletedUpload(slot));
        EXPECT_EQ(slot, -1);
        // An empty folder means that neither a finished nor a partial file was left behind.
        EXPECT_TRUE(fs::is_empty(uploads));
    }
}

// Track 0 takes up to 33554432 bytes (32 * 1048576) and tracks 1 to 3 up to 3145728 (3 * 1048576);
// each limit is tried exactly and one byte above. Below 12 bytes the general size refusal applies,
// and it comes before the track check: track 9 with 5 bytes gets the size text. The media type
// ignores case but allows no parameter.
INSTANTIATE_TEST_SUITE_P(
    Table, SoundUploadChecks,
    testing::Values(UploadCase{"Smallest", "1", 12, "audio/wav", ""},
                    UploadCase{"TooSmall", "1", 11, "audio/wav", "413 Payload Too Large: Choose a WAV under 32 MiB."},
                    UploadCase{"LargestEffect", "3", 3145728, "audio/x-wav", ""},
                    UploadCase{"EffectTooLarge", "2", 3145729, "audio/wav",
                               "413 Payload Too Large: A sound-effect WAV must be under 3 MiB."},
                    UploadCase{"LargestMusic", "0", 33554432, "application/octet-stream", ""},
                    UploadCase{"MusicTooLarge", "0", 33554433, "audio/wav",
                               "413 Payload Too Large: Choose a WAV under 32 MiB."},
                    UploadCase{"TrackFour", "4", 12, "audio/wav", "400 Bad Request: Choose BGM or one of SE1-SE3."},
                    UploadCase{"TrackZeroOne", "01", 12, "audio/wav", "400 Bad Request: Choose BGM or one of SE1-SE3."},
                    UploadCase{"TrackEmpty", "", 12, "audio/wav", "400 Bad Request: Choose BGM or one of SE1-SE3."},
                    UploadCase{"TrackBeforeSize", "9", 5, "audio/wav", "413 Payload Too Large: Choose a WAV under 32 MiB."},
                    UploadCase{"TypeUpperCase", "2", 12, "Audio/WAV", ""},
                    UploadCase{"TypeWithParameter", "2", 12, "audio/wav; rate=48000",
                               "415 Unsupported Media Type: Select a WAV audio file."},
                    UploadCase{"TypeMp3", "2", 12, "audio/mpeg", "415 Unsupported Media Type: Select a WAV audio file."}),
    [](const testing::TestParamInfo<UploadCase>& param) { return std::string(param.param.name); });

TEST_F(TransferServer, RefusesLengthsItCannotReadAndChunkedBodies) {
    start();
    token = pair();
    const std::string tooSmall = textReply("413 Payload Too Large", "Choose a WAV under 32 MiB.");
    const std::string head = "POST /api/upload HTTP/1.1\r\nAuthorization: Bearer " + token +
                             "\r\nContent-Type: audio/wav\r\nX-Audio-Track: 1\r\n";
    // A request without any length is answered like one whose body is too small.
    EXPECT_EQ(send(head + "\r\n"), tooSmall);
    // Empty, with trailing letters, in hexadecimal, or too large for 64 bits: none is read as a
    // number, and none may be taken for its leading digits, such as 12 from "12x".
    for (const char* length : {"", "12x", "0x10", "99999999999999999999999"}) {
        EXPECT_EQ(send(head + "Content-Length: " + length + "\r\n\r\n"), tooSmall) << length;
    }
    // The length and the body are valid here, so the refusal comes from the Transfer-Encoding
    // header alone, even with the value identity.
    EXPECT_EQ(send(head + "Content-Length: 12\r\nTransfer-Encoding: identity\r\n\r\n" + wavBody(12)),
              textReply("400 Bad Request", "Chunked upload is not supported."));
    // Long enough and correctly typed, but WAVX in place of WAVE fails the container check.
    EXPECT_EQ(send(soundRequest("1", std::string("RIFF\x04\0\0\0WAVX", 12))),
              textReply("415 Unsupported Media Type", "This file is not a valid WAV container."));
    EXPECT_TRUE(fs::is_empty(uploads));
}

// A length with a sign, or two different lengths, could make this server and anything between it
// and the browser see different bodies: the whole request is refused and nothing is stored.
TEST_F(TransferServer, RefusesASignedOrRepeatedDifferentLength) {
    start();
    token = pair();
    const std::string invalid = textReply("400 Bad Request", "Invalid HTTP request.");
    const std::string head = "POST /api/upload HTTP/1.1\r\nAuthorization: Bearer " + token +
                             "\r\nContent-Type: audio/wav\r\nX-Audio-Track: 0\r\n";
    // 48044 bytes is a valid size for track 0, so nothing but the length headers can cause the
    // refusals below.
    const std::string body = wavBody(48044);
    // The differing lengths are sent in both orders, and once with the name in small letters, so a
    // server that kept just the first or the last value would fail.
    for (const std::string lengths : {"Content-Length: +48044\r\n", "Content-Length: -12\r\n",
                                      "Content-Length: 48044\r\nContent-Length: 12\r\n",
                                      "Content-Length: 12\r\ncontent-length: 48044\r\n"}) {
        EXPECT_EQ(send(head + lengths + "\r\n" + body), invalid) << lengths;
    }
    // Unpaired, and on a route without a body, the framing is refused the same way.
    EXPECT_EQ(send("GET / HTTP/1.1\r\nContent-Length: 0\r\nContent-Length: 5\r\n\r\nhello"), invalid);
    EXPECT_TRUE(fs::is_empty(uploads));
    int slot = -1;
    EXPECT_FALSE(server.takeCompletedUpload(slot));
    // The same length written twice is one length.
    EXPECT_EQ(send(head + "Content-Length: 48044\r\nContent-Length: 48044\r\n\r\n" + body),
              textReply("200 OK", "WAV received by Tamberlino Studio. Importing now."));
    EXPECT_EQ(readFile(uploads / "audio-transfer-0.wav"), body);
}

TEST_F(TransferServer, HandsEachUploadOverUntilTheAppFinishesIt) {
    start();
    token = pair();
    int slot = -1;
    // With nothing uploaded yet there is nothing to take.
    EXPECT_FALSE(server.takeCompletedUpload(slot));
    ASSERT_EQ(loopback::statusOf(send(soundRequest("2", wavBody(100)))), "HTTP/1.1 200 OK");
    // Taking an upload does not use it up: the second call reports the same slot again, and that
    // goes on until finishCompletedUpload.
    EXPECT_TRUE(server.takeCompletedUpload(slot));
    EXPECT_TRUE(server.takeCompletedUpload(slot));
    EXPECT_EQ(slot, 2);
    EXPECT_EQ(status(), "processing");
    // While one upload waits for the app, another is refused, even for a different track.
    EXPECT_EQ(send(soundRequest("1", wavBody(12))),
              textReply("409 Conflict", "The previous upload is still being added in the app."));
    // The argument says whether the app could use the file; it becomes the status the page reads,
    // "imported" here and "rejected" at the end.
    server.finishCompletedUpload(true);
    EXPECT_FALSE(server.takeCompletedUpload(slot));
    // slot held 2 before this call, so a call that finds nothing resets it to -1.
    EXPECT_EQ(slot, -1);
    EXPECT_EQ(status(), "imported");
    ASSERT_EQ(loopback::statusOf(send(soundRequest("2", wavBody(50)))), "HTTP/1.1 200 OK");
    // The new content is already under the track's name when the reply arrives.
    EXPECT_EQ(readFile(uploads / "audio-transfer-2.wav"), wavBody(50));
    // The earlier file of the track is removed after the reply, so wait for it with a deadline.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Counts the entries in the folder; just the new file may remain, with no older copy beside
    // it.
    while (std::distance(fs::directory_iterator(uploads), fs::directory_iterator()) != 1 &&
           std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(uploads), fs::directory_iterator()), 1);
    // The newer upload replaces the earlier "imported" with "processing" until the app finishes it
    // too.
    EXPECT_EQ(status(), "processing");
    server.finishCompletedUpload(false);
    EXPECT_EQ(status(), "rejected");
}

TEST_F(TransferServer, LeavesNoPartialFileWhenTheBodyIsCut) {
    // Photo mode opens the photo route and keeps the sound route, so one server can serve both
    // cuts.
    start(true);
    token = pair();
    // The first request declares 10000 bytes and carries 5000. The second is a complete photo
    // request cut to its first 400000 bytes, head included, of a body of 864000.
    const std::pair<std::string, std::string> cuts[] = {
        {soundRequest("0", wavBody(5000), "audio/wav", 10000), "Upload was interrupted."},
        {photoRequest(kPhotoOptions, std::string(864000, 'p')).substr(0, 400000), "Photo upload was interrupted."}};
    for (const auto& [request, message] : cuts) {
        const int fd = loopback::connectTo(address, kPort, "127.0.0.1");
        ASSERT_GE(fd, 0);
        // The half-close that follows turns the shortfall into an end of input, so the server need
        // not wait for a time-out.
        loopback::sendAll(fd, request);
        ::shutdown(fd, SHUT_WR);
        EXPECT_EQ(loopback::readAll(fd), textReply("400 Bad Request", message));
        ::close(fd);
    }
    EXPECT_TRUE(fs::is_empty(uploads));
    int slot = -1;
    EXPECT_FALSE(server.takeCompletedUpload(slot));
}

TEST_F(TransferServer, StoresAPhotoAndItsOptions) {
    start(true);
    token = pair();
    // 600 by 360 pixels of 4 bytes make 864000.
    std::string pixels(864000, '\0');
    // 7 is odd, so i * 7 modulo 256 runs through all 256 byte values, zero and line ends included;
    // treating the body as text would change it.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<char>(i * 7);
    EXPECT_EQ(send(photoRequest(kPhotoOptions, pixels)), textReply("200 OK", "Photo received by Tamberlino Studio. Importing now."));
    EXPECT_EQ(readFile(uploads / "photo-transfer.rgba"), pixels);
    // The file has one value a line in its own order, which is not that of the headers: layer,
    // mode, dither, size, X, Y.
    EXPECT_EQ(readFile(uploads / "photo-transfer.cfg"), "2\nink\nordered\n150\n-300\n180\n");
    int slot = -1;
    EXPECT_TRUE(server.takeCompletedUpload(slot));
    // Photos are reported as slot 4, after the sound tracks 0 to 3.
    EXPECT_EQ(slot, 4);
    server.finishCompletedUpload(true);
    // The sound route stays open on the photo page.
    EXPECT_EQ(loopback::statusOf(send(soundRequest("0", wavBody(12)))), "HTTP/1.1 200 OK");
}

class PhotoOptionChecks : public TransferServer, public testing::WithParamInterface<const char*> {};

TEST_P(PhotoOptionChecks, RefuseAnOptionOutOfRange) {
    start(true);
    token = pair();
    std::string options = kPhotoOptions;
    const std::string change = GetParam();
    // The name keeps its colon, so the search finds the header itself: "X-Photo-Layer: 4" gives
    // "X-Photo-Layer:".
    const std::string name = change.substr(0, change.find(':') + 1);
    const std::size_t at = options.find(name);
    // Replaces the whole line including its line end, hence the + 2. The marker " <drop>" puts
    // nothing in its place and so tests a missing header.
    options.replace(at, options.find("\r\n", at) + 2 - at, change.substr(name.size()) == " <drop>" ? "" : change + "\r\n");
    // The body has the right size and type, so the changed option is the one reason left for the
    // refusal.
    EXPECT_EQ(send(photoRequest(options, std::string(864000, 'p'))), textReply("400 Bad Request", "Photo options are invalid."));
    EXPECT_TRUE(fs::is_empty(uploads));
}

// The numbers lie just outside what is accepted: layer -1 and 4, size 24 and 201, X 301 and -301,
// Y 181. "1.0" and "1e2" are refused because they are not plain whole numbers, and the names of
// modes and dithers are case-sensitive.
INSTANTIATE_TEST_SUITE_P(Options, PhotoOptionChecks,
                         testing::Values("X-Photo-Layer: -1", "X-Photo-Layer: 4", "X-Photo-Layer: ", "X-Photo-Layer: 1.0",
                                         "X-Photo-Size: 24", "X-Photo-Size: 201", "X-Photo-X: 301", "X-Photo-X: -301",
                                         "X-Photo-Y: 181", "X-Photo-Y: 1e2", "X-Photo-Mode: Color", "X-Photo-Mode: grey",
                                         "X-Photo-Dither: Ordered", "X-Photo-Mode: <drop>", "X-Photo-Dither: <drop>",
                                         "X-Photo-Size: <drop>"));

TEST_F(TransferServer, RefusesAPhotoOfTheWrongShape) {
    start(true);
    token = pair();
    const std::string refused = textReply("413 Payload Too Large", "Send a processed 600 by 360 RGBA photo.");
    // One byte short of 864000; the next request has the right size but the wrong type and gets
    // the same text.
    EXPECT_EQ(send(photoRequest(kPhotoOptions, std::string(863999, 'p'))), refused);
    EXPECT_EQ(send(photoRequest(kPhotoOptions, std::string(864000, 'p'), "image/png")), refused);
    // The type matches in any case, and signed numbers are accepted: +25 is the lower end of the
    // size range and -0 is zero.
    EXPECT_EQ(loopback::statusOf(send(photoRequest("X-Photo-Mode: color\r\nX-Photo-Dither: none\r\nX-Photo-Layer: 0\r\n"
                                                   "X-Photo-Size: +25\r\nX-Photo-X: 0\r\nX-Photo-Y: -0\r\n",
                                                   std::string(864000, 'p'), "Application/Octet-Stream"))),
              "HTTP/1.1 200 OK");
    // The values are written as parsed numbers, so the signs of +25 and -0 are gone.
    EXPECT_EQ(readFile(uploads / "photo-transfer.cfg"), "0\ncolor\nnone\n25\n0\n0\n");
}

TEST_F(TransferServer, StopsAndStartsAgainAtOnceWithAFreshSession) {
    start();
    token = pair();
    ASSERT_EQ(status(), "processing");
    std::string error;
    // start is called on a server that is still running and has to end the old session itself,
    // then listen on the same address and port at once.
    ASSERT_TRUE(server.start(address, uploads.string(), assets.string(), "654-321", error, false, "Flip")) << error;
    EXPECT_TRUE(server.isRunning());
    EXPECT_FALSE(server.isConnected());
    // The old token comes from the right address but belongs to the session that was replaced.
    EXPECT_EQ(send("GET /api/status HTTP/1.1\r\nAuthorization: Bearer " + token + "\r\n\r\n"),
              textReply("403 Forbidden", "Connect to Tamberlino Studio first."));
    server.stop();
    EXPECT_FALSE(server.isRunning());
    // Back to the first code after a full stop, so the different token below cannot be explained
    // by a different code.
    ASSERT_TRUE(server.start(address, uploads.string(), assets.string(), kCode, error, false, "Flip")) << error;
    const std::string fresh = pair();
    EXPECT_EQ(fresh.size(), 64u);
    EXPECT_NE(fresh, token);
}

TEST_F(TransferServer, StopEndsAnUploadInProgressPromptly) {
    start();
    token = pair();
    const int fd = loopback::connectTo(address, kPort, "127.0.0.1");
    ASSERT_GE(fd, 0);
    // Declares 100000 bytes and sends 1000, so the server is still waiting for the rest when stop
    // is called.
    loopback::sendAll(fd, soundRequest("0", wavBody(1000), "audio/wav", 100000));
    // The server has begun storing the upload once its part file exists.
    const auto waitLimit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists(uploads / "audio-transfer-0.part") && std::chrono::steady_clock::now() < waitLimit)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(fs::exists(uploads / "audio-transfer-0.part"));
    const auto began = std::chrono::steady_clock::now();
    server.stop();
    // The client keeps its socket open until the end, so stop has to break off the waiting receive
    // by itself.
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(1500));
    EXPECT_TRUE(fs::is_empty(uploads));
    ::close(fd);
}

// A normal request is answered while four clients, each from its own address, try to hold the
// server: a head trickled byte by byte, an unauthorised upload whose body is trickled after its
// refusal, a silent connection, and an upload head with a huge length trickled on. The normal
// client's p99 stays within a second.
TEST_F(TransferServer, AnswersANormalClientWhileFourHostileClientsHoldConnections) {
    start();
    // Pairing comes before the crowd connects, so the measured requests already carry a valid
    // token.
    token = pair();
    const std::string hostLine = "Host: " + host() + "\r\n";
    hostile::Crowd crowd(address, kPort,
                         {{"GET / HTTP/1.1\r\n" + hostLine + "X-Slow: ", "abcdefgh"},
                          {"POST /api/upload HTTP/1.1\r\n" + hostLine +
                               "Content-Type: audio/wav\r\nX-Audio-Track: 0\r\nContent-Length: 1000000\r\n\r\nRIFF",
                           "x"},
                          {"", ""},
                          {"POST /api/upload HTTP/1.1\r\n" + hostLine + "Content-Length: 33554432\r\n\r\n", "y"}});
    // Requests are timed once the whole crowd is connected; before that the server would not yet
    // be under load.
    ASSERT_TRUE(crowd.waitUntilAllConnected(std::chrono::seconds(10)));
    const auto answers = hostile::normalRequests(
        address, kPort, "GET /api/status HTTP/1.1\r\n" + hostLine + "Authorization: Bearer " + token + "\r\n\r\n",
        "127.0.0.1", 10, std::chrono::milliseconds(500), std::chrono::seconds(25));
    // The crowd holds its connections until the last normal request has been answered.
    crowd.stop();
    for (const hostile::Answer& answer : answers) EXPECT_EQ(answer.reply, textReply("200 OK", "processing"));
    hostile::expectPromptAnswers(answers);
    EXPECT_GE(crowd.connections(), 4);
}

// 50 heads trickled a byte a second and 250 silent connections, all from one address or each from
// its own: none of them holds a worker, so a normal client's page requests are all answered with a
// p99 within a second (they take milliseconds). About 7 s.
class TransferCrowd : public TransferServer, public testing::WithParamInterface<bool> {};

TEST_P(TransferCrowd, AnswersANormalClientBesideSlowHeadsAndIdleConnections) {
    // The server runs inside the test's own process, so its end of each connection counts against
    // the same limit of open files.
    ASSERT_TRUE(hostile::roomForDescriptors(800)) << "the hard limit of open files is too low for 300 connections";
    start();
    const std::string hostLine = "Host: " + host() + "\r\n";
    const bool oneAddress = GetParam();
    // The 50 slow heads and 250 idle connections come either from one address, which tests what a
    // single source can hold, or from 300, where a limit per address would not help.
    hostile::Crowd crowd(address, kPort, hostile::slowHeadsAndIdle("GET / HTTP/1.1\r\n" + hostLine),
                         oneAddress ? std::vector<std::string>{"127.0.0.201"} : hostile::manySources(300));
    ASSERT_TRUE(crowd.waitUntilAllConnected(std::chrono::seconds(20)));
    const auto answers = hostile::normalRequests(address, kPort, "GET / HTTP/1.1\r\n" + hostLine + "\r\n", "127.0.0.1",
                                                 20, std::chrono::milliseconds(250), std::chrono::seconds(25));
    crowd.stop();
    const std::string page = brandedPage(kSoundPage, "Flip", "Tamberlino Studio");
    for (const hostile::Answer& answer : answers) EXPECT_EQ(loopback::bodyOf(answer.reply), page);
    hostile::expectPromptAnswers(answers);
    EXPECT_GE(crowd.connections(), 300);
}

INSTANTIATE_TEST_SUITE_P(Sources, TransferCrowd, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& param) {
                             // Names the two runs in the test report, where a bare index would not
                             // tell them apart.
                             return param.param ? "FromOneAddress" : "FromManyAddresses";
                         });

TEST_F(TransferServer, RefusesForeignHostsAndOriginsWithoutCountingThem) {
    start();
    const std::string own = host();
    const std::string foreign = textReply("403 Forbidden", "Open this page at the address shown in the app.");
    const std::vector<std::string> refused = hostile::foreignHeaders(address, kPort, 8767);
    // More refusals than the wrong codes pairing tolerates, each carrying the right code.
    for (int round = 0; round < 2; ++round) {
        // Since the code sent is the right one, a check of the host made after pairing would let
        // these requests connect.
        for (const std::string& headers : refused) {
            EXPECT_EQ(send("POST /api/connect HTTP/1.1\r\n" + headers + "Authorization: Bearer 123-456\r\n\r\n"), foreign)
                << headers;
        }
    }
    // The page itself is refused under a foreign name as well, not just the pairing route.
    EXPECT_EQ(send("GET / HTTP/1.1\r\nHost: rebound.example:8766\r\n\r\n"), foreign);
    EXPECT_FALSE(server.isConnected());
    // Wrong codes are still counted: seven of them leave the eighth try, which pairs.
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(send("POST /api/connect HTTP/1.1\r\nHost: " + own + "\r\nAuthorization: Bearer 000-000\r\n\r\n"),
                  textReply("403 Forbidden", "Connection code is incorrect."));
    }
    // The first accepted request pairs; the later ones come from the same address and get the
    // token again, so all of them answer 200.
    for (const std::string& headers : hostile::ownHeaders(address, kPort)) {
        const std::string reply = send("POST /api/connect HTTP/1.1\r\n" + headers + "Authorization: Bearer 123-456\r\n\r\n");
        EXPECT_EQ(loopback::statusOf(reply), "HTTP/1.1 200 OK") << headers;
        EXPECT_EQ(loopback::bodyOf(reply).size(), 64u);
    }
    EXPECT_TRUE(server.isConnected());
}

// Sends an upload of `size` bytes at 100 KiB/s, 10 KiB every 100 ms on a fixed schedule, and
// returns the reply.
std::string trickleUpload(const std::string& address, const std::string& head, std::size_t size) {
    const int fd = loopback::connectTo(address, kPort, "127.0.0.1");
    // This text equals no real reply, so the caller's comparison fails and shows the reason.
    if (fd < 0) return "(no connection)";
    loopback::sendAll(fd, head);
    const std::string body = wavBody(size);
    constexpr std::size_t kStep = 10 * 1024;
    auto next = std::chrono::steady_clock::now();
    for (std::size_t sent = 0; sent < size; sent += kStep) {
        std::this_thread::sleep_until(next);
        // Steps from the previous due time and not from now, so a late wake-up or a slow send does
        // not lower the average rate.
        next += std::chrono::milliseconds(100);
        // A zero time-out makes poll a mere look: readable data at this point means a reply or a
        // closed connection.
        pollfd entry{fd, POLLIN, 0};
        if (::poll(&entry, 1, 0) > 0) break;  // answered early: stop sending and read it
        // substr stops at the end of the body, so the last piece may be shorter than kStep.
        if (!loopback::sendAll(fd, std::string_view(body).substr(sent, kStep))) break;
    }
    std::string reply = loopback::readAll(fd, 30000);
    ::close(fd);
    return reply;
}

// A slow but steady link (100 KiB/s is far below a phone's Wi-Fi and far above the minimum pace)
// keeps the upload going for as long as it takes. 1.5 MiB spans several pace windows.
TEST_F(TransferServer, StoresAnUploadTrickledAtASlowSteadyRate) {
    start();
    token = pair();
    constexpr std::size_t kSize = 1536 * 1024;
    // With an empty body and an explicit length, soundRequest yields just the head; trickleUpload
    // then sends the bytes. 1572864 bytes in steps of 10240 take 154 steps, about 15 seconds.
    const std::string head = soundRequest("0", "", "audio/wav", kSize);
    EXPECT_EQ(trickleUpload(address, head, kSize), textReply("200 OK", "WAV received by Tamberlino Studio. Importing now."));
    EXPECT_EQ(readFile(uploads / "audio-transfer-0.wav"), wavBody(kSize));
}

// The page and the replies name the app as it is configured, and the app can tell that an upload is
// arriving for as long as its body comes in.
TEST_F(TransferServer, NamesTheAppAndTellsWhileAnUploadArrives) {
    // The angle brackets show the difference between the two outputs: plain text replies carry the
    // name as it is, and the page carries it escaped.
    start(false, "Flip", "Acme <Paint>");
    EXPECT_EQ(send("GET /api/status HTTP/1.1\r\n\r\n"), textReply("403 Forbidden", "Connect to Acme <Paint> first."));
    EXPECT_NE(loopback::bodyOf(send("GET / HTTP/1.0\r\n\r\n")).find("<body data-app=\"Acme &lt;Paint&gt;\">"),
              std::string::npos);
    token = pair();
    EXPECT_FALSE(server.isReceiving());
    constexpr std::size_t kSize = 200 * 1024;
    std::string reply;
    // 200 KiB in steps of 10 KiB take about 2 seconds, while the loop below polls for at least 3.
    // An early return before join would destroy a running thread and end the whole program, so no
    // ASSERT may stand in between.
    std::thread upload([&] { reply = trickleUpload(address, soundRequest("0", "", "audio/wav", kSize), kSize); });
    bool seen = false;
    for (int i = 0; i < 300 && !seen; ++i) {
        seen = server.isReceiving();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // reply is written by the other thread and may be read once this has returned.
    upload.join();
    EXPECT_TRUE(seen);
    EXPECT_EQ(reply, textReply("200 OK", "WAV received by Acme <Paint>. Importing now."));
    EXPECT_FALSE(server.isReceiving());
}

// The largest sound at the same rate: about five and a half minutes, so it is kept out of the
// ordinary run and registered on its own with the label "slow" (tests/CMakeLists.txt).
TEST_F(TransferServer, DISABLED_SlowSteadyUploadOf32MiB) {
    // GoogleTest skips names that begin with DISABLED_ unless it is told to run disabled tests.
    start();
    token = pair();
    constexpr std::size_t kSize = 33554432;
    const std::string head = soundRequest("0", "", "audio/wav", kSize);
    EXPECT_EQ(trickleUpload(address, head, kSize), textReply("200 OK", "WAV received by Tamberlino Studio. Importing now."));
    EXPECT_EQ(fs::file_size(uploads / "audio-transfer-0.wav"), kSize);
    EXPECT_EQ(readFile(uploads / "audio-transfer-0.wav"), wavBody(kSize));
}

// A client that trickles just fast enough for the per-receive time-out but far below the minimum
// pace is cut off after the first window, and its partial file goes.
TEST_F(TransferServer, CutsAnUploadThatFallsBehindTheMinimumPace) {
    start();
    token = pair();
    const int fd = loopback::connectTo(address, kPort, "127.0.0.1");
    ASSERT_GE(fd, 0);
    // The 12 bytes are a complete container header, so the upload is well formed and just too slow
    // for the 1000000 bytes it declares.
    ASSERT_TRUE(loopback::sendAll(fd, soundRequest("0", wavBody(12), "audio/wav", 1000000)));
    const std::string reply = hostile::trickleUntilAnswered(fd);
    ::close(fd);
    EXPECT_EQ(reply, textReply("400 Bad Request", "Upload was interrupted."));
    EXPECT_TRUE(fs::is_empty(uploads));
}

// Arguments for start and the exact error text expected from it.
struct StartCase {
    const char* bindAddress;
    const char* code;
    const char* uploadDir;
    const char* error;
};

class StartFailures : public testing::TestWithParam<StartCase> {};

TEST_P(StartFailures, LeaveTheServerStopped) {
    AudioUploadServer server;
    std::string error;
    EXPECT_FALSE(server.start(GetParam().bindAddress, GetParam().uploadDir, "/nonexistent", GetParam().code, error,
                              false, "Flip"));
    EXPECT_EQ(error, GetParam().error);
    EXPECT_FALSE(server.isRunning());
    // A value that is neither a slot nor -1: a server that did not start leaves it untouched,
    // whereas a running one with nothing to hand over sets -1.
    int slot = 7;
    EXPECT_FALSE(server.takeCompletedUpload(slot));
    EXPECT_EQ(slot, 7);
}

INSTANTIATE_TEST_SUITE_P(Cases, StartFailures,
                         testing::Values(StartCase{"127.0.0.1", "1234-56", "/tmp", "Invalid upload server configuration."},
                                         StartCase{"127.0.0.1", "123456", "/tmp", "Invalid upload server configuration."},
                                         StartCase{"127.0.0.1", "12a-456", "/tmp", "Invalid upload server configuration."},
                                         StartCase{"127.0.0.1", "123-4567", "/tmp", "Invalid upload server configuration."},
                                         StartCase{"127.0.0.1", "123-456", "", "Invalid upload server configuration."},
                                         StartCase{"localhost", "123-456", "/tmp", "Could not listen on localhost:8766."},
                                         StartCase{"127.1", "123-456", "/tmp", "Could not listen on 127.1:8766."},
                                         StartCase{"192.0.2.1", "123-456", "/tmp", "Could not listen on 192.0.2.1:8766."}));

TEST(StartFailure, ReportsAFailedSessionDraw) {
    desktop::Services failing{};
    failing.randomBytes = [](void*, std::uint64_t) { return false; };
    // Declared before server, so it is still in place when server is destroyed.
    desktop::ScopedServices scoped(failing);
    AudioUploadServer server;
    std::string error;
    // These arguments are valid, so the start fails because no random bytes can be drawn for the
    // session.
    EXPECT_FALSE(server.start("127.0.0.1", "/tmp", "/nonexistent", kCode, error, false, "Flip"));
    EXPECT_EQ(error, "Could not create a secure upload session.");
    EXPECT_FALSE(server.isRunning());
}

}  // namespace
