/*
 * Checks the HTTP/1.x pieces behind the transfer server from two sides: functions that work on
 * text alone, and functions that read or write a socket. The text checks feed literal heads to the
 * parser, the search for the blank line, the Host and Origin check and the length check, mostly
 * through parameterised tables. The socket checks run over a local connected pair, where a
 * background writer paces the bytes while the test thread drains the reader. That writer must be
 * destroyed before the pair it writes to, so tests declare the pair first.
 */
#include "transfer/http.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <random>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using transfer::HeadError;
using transfer::RequestHead;

TEST(RequestHead, SplitsTheRequestLineAndTrimsAndLowerCasesHeaders) {
    RequestHead head;
    // Two spaces before the path still give one separator, and a fourth word on the request line
    // is ignored. The last header ends the text without a line break, so the parser takes a head
    // whose closing blank line is already cut off.
    ASSERT_EQ(transfer::parseRequestHead("POST  /api/upload?x=1 HTTP/1.1 extra\r\n"
                                         " \tAUTHORIZATION\t : \t Bearer 123-456 \t\r\n"
                                         "X-Audio-Track:1\r\n"
                                         "x-audio-track: 2\r\n"
                                         "Empty:",
                                         head),
              HeadError::None);
    EXPECT_EQ(head.method, "POST");
    EXPECT_EQ(head.path, "/api/upload?x=1");
    EXPECT_EQ(head.version, "HTTP/1.1");
    EXPECT_EQ(head.header("authorization"), "Bearer 123-456");
    // A repeated name keeps the later value: 1 is replaced by 2, and the two spellings share one
    // lower-case key.
    EXPECT_EQ(head.header("x-audio-track"), "2");
    EXPECT_TRUE(head.has("empty"));
    // has() tells a header that is present but empty from one that is absent, which the value
    // alone would not show.
    EXPECT_EQ(head.header("empty"), "");
    EXPECT_FALSE(head.has("content-length"));
    // Four header lines leave three entries because the two track lines merged.
    EXPECT_EQ(head.headers.size(), 3u);
}

TEST(RequestHead, TrimsOnlyTabsAndSpacesAtTheStartButAlsoLineEndsAtTheEnd) {
    RequestHead head;
    // Lines split only at CR LF, so this is one header line. Its name part is LF, Name, CR: the
    // trailing CR goes and the leading LF stays. The value loses its leading space and its
    // trailing LF CR, but keeps the LF in front.
    ASSERT_EQ(transfer::parseRequestHead("GET / HTTP/1.0\r\n\nName\r: \nvalue\n\r", head), HeadError::None);
    EXPECT_TRUE(head.has("\nname"));
    EXPECT_EQ(head.header("\nname"), "\nvalue");
}

struct HeadCase {
    const char* head;
    HeadError expected;
};

class RequestHeadErrors : public testing::TestWithParam<HeadCase> {};

TEST_P(RequestHeadErrors, AreReported) {
    RequestHead head;
    // A marker that shows whether a failed parse wrote to the output; a caller's head must survive
    // an error unchanged.
    head.method = "untouched";
    EXPECT_EQ(transfer::parseRequestHead(GetParam().head, head), GetParam().expected);
    if (GetParam().expected != HeadError::None) {
        EXPECT_EQ(head.method, "untouched");
    }
}

// A missing version counts as a version error, so both an empty text and a lone method and path
// land there. The version match is case-sensitive. A blank line in the middle is a header error,
// since the parser expects the head without its terminator or any body.
INSTANTIATE_TEST_SUITE_P(Cases, RequestHeadErrors,
                         testing::Values(HeadCase{"GET / HTTP/1.1", HeadError::None},
                                         HeadCase{"GET / HTTP/1.0\r\nA: b", HeadError::None},
                                         HeadCase{"GET / HTTP/2.0", HeadError::Version},
                                         HeadCase{"GET / http/1.1", HeadError::Version},
                                         HeadCase{"GET /", HeadError::Version},
                                         HeadCase{"", HeadError::Version},
                                         HeadCase{"GET / HTTP/1.1\r\nNoColon", HeadError::Header},
                                         HeadCase{"GET / HTTP/1.1\r\nA: b\r\n\r\nC: d", HeadError::Header}));

TEST(ConstantTimeEqual, NeedsTheSameLengthAndBytes) {
    EXPECT_TRUE(transfer::constantTimeEqual("Bearer 123-456", "Bearer 123-456"));
    EXPECT_TRUE(transfer::constantTimeEqual("", ""));
    EXPECT_FALSE(transfer::constantTimeEqual("Bearer 123-456", "Bearer 123-457"));
    EXPECT_FALSE(transfer::constantTimeEqual("Bearer 123-456", "Bearer 123-4567"));
    EXPECT_FALSE(transfer::constantTimeEqual("Bearer 123-4567", "Bearer 123-456"));
    // The explicit length keeps the zero byte in the view, so this compares two bytes with one; a
    // comparison that stopped at the zero would call them equal.
    EXPECT_FALSE(transfer::constantTimeEqual(std::string_view("a\0", 2), "a"));
    EXPECT_FALSE(transfer::constantTimeEqual("", "x"));
}

TEST(ResponseHead, HasTheFixedLinesInOrder) {
    // The whole text is compared, so reordering or adding a line breaks this test even if the
    // response stays valid HTTP.
    EXPECT_EQ(transfer::responseHead(404, "Not Found", "text/plain; charset=utf-8", 10, false),
              "HTTP/1.1 404 Not Found\r\n"
              "Content-Type: text/plain; charset=utf-8\r\n"
              "Content-Length: 10\r\n"
              "Connection: close\r\n"
              "Cache-Control: no-store\r\n"
              "X-Content-Type-Options: nosniff\r\n"
              "Referrer-Policy: no-referrer\r\n"
              "X-Frame-Options: DENY\r\n"
              "\r\n");
    // The last argument adds the Content-Security-Policy line after the fixed ones, and the blank
    // line then follows it.
    const std::string page = transfer::responseHead(200, "OK", "text/html; charset=utf-8", 0, true);
    EXPECT_TRUE(page.ends_with("X-Frame-Options: DENY\r\n"
                               "Content-Security-Policy: default-src 'none'; style-src 'unsafe-inline'; "
                               "script-src 'unsafe-inline'; img-src 'self' blob:; font-src 'self'; "
                               "connect-src 'self'; base-uri 'none'; form-action 'self'\r\n\r\n"));
}

// A connected pair of local stream sockets standing in for a client and the server side.
struct SocketPair {
    // -1 means not open; both ends keep it if the pair cannot be created, and the destructor then
    // skips them.
    int client = -1;
    int server = -1;
    SocketPair() {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) == 0) {
            client = fds[0];
            server = fds[1];
        }
    }
    ~SocketPair() {
        if (client >= 0) ::close(client);
        if (server >= 0) ::close(server);
    }
};

struct StateCase {
    const char* name;
    std::string received;
    // How many bytes an earlier call already searched, so that repeated calls on a growing buffer
    // need not start over.
    std::size_t looked;
    transfer::HeadState state;
    // The offset just past the blank line, where a body would begin; compared only when the state
    // is Whole.
    std::size_t headEnd;
};

class HeadStates : public testing::TestWithParam<StateCase> {};

TEST_P(HeadStates, FollowTheBlankLineAndTheLimit) {
    std::size_t headEnd = 0;
    EXPECT_EQ(transfer::headState(GetParam().received, GetParam().looked, headEnd), GetParam().state);
    if (GetParam().state == transfer::HeadState::Whole) {
        EXPECT_EQ(headEnd, GetParam().headEnd);
    }
}

// The first request line has 14 characters, so its blank line ends at 18. In the straddling cases
// the four-byte terminator starts at 20 while 21 or 22 bytes were already searched, so the search
// must step back up to three bytes or miss it. Without a terminator, 16383 bytes are still
// arriving and 16384 are too large, but a terminator that is found wins over the limit, as at
// 17004.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeadStates,
    testing::Values(StateCase{"Empty", "", 0, transfer::HeadState::Arriving, 0},
                    StateCase{"Whole", "GET / HTTP/1.1\r\n\r\n", 0, transfer::HeadState::Whole, 18},
                    StateCase{"BodyFollows", "GET / HTTP/1.1\r\nA: b\r\n\r\nBODY", 0, transfer::HeadState::Whole, 24},
                    // The blank line began in what an earlier call searched.
                    StateCase{"Straddling", "GET / HTTP/1.1\r\nA: b\r\n\r\n", 22, transfer::HeadState::Whole, 24},
                    StateCase{"StraddlingByThree", "GET / HTTP/1.1\r\nA: b\r\n\r\n", 21, transfer::HeadState::Whole, 24},
                    StateCase{"FirstBlankLineCounts", "GET /\r\n\r\nX\r\n\r\n", 0, transfer::HeadState::Whole, 9},
                    StateCase{"LoneNewlines", "GET / HTTP/1.1\n\n", 0, transfer::HeadState::Arriving, 0},
                    StateCase{"AtTheLimit", std::string(16383, 'a'), 0, transfer::HeadState::Arriving, 0},
                    StateCase{"PastTheLimit", std::string(16384, 'a'), 0, transfer::HeadState::TooLarge, 0},
                    StateCase{"BlankLinePastTheLimit", std::string(17000, 'a') + "\r\n\r\n", 16380,
                             transfer::HeadState::Whole, 17004}),
    [](const testing::TestParamInfo<StateCase>& param) { return std::string(param.param.name); });

TEST(Readable, WaitsNoLongerThanAsked) {
    SocketPair pair;
    // Nothing has been written yet, so this has to run out its 20 ms and report false.
    EXPECT_FALSE(transfer::readable(pair.server, 20));
    transfer::sendAll(pair.client, "x");
    EXPECT_TRUE(transfer::readable(pair.server, 1000));
}

TEST(SendAll, ReportsAVanishedPeerWithoutRaisingSigpipe) {
    SocketPair pair;
    ::close(pair.client);
    // The descriptor is already closed; clearing it stops the destructor from closing the same
    // number again, which might by then belong to something else.
    pair.client = -1;
    // An unhandled SIGPIPE would end the whole test process here, so reaching a false result is
    // itself part of the check.
    EXPECT_FALSE(transfer::sendAll(pair.server, "reply"));
}

// Random and mutated heads: the parser must never read outside its input and must keep its
// promises on what it accepts. Bounded and seeded, so it runs the same way every time.
TEST(RequestHeadFuzz, KeepsItsInvariantsOnRandomInput) {
    // The generator's sequence is fixed by the C++ standard, and plain remainders are used instead
    // of distributions, whose results may differ between libraries.
    std::mt19937 random(20240611);
    const std::string pieces[] = {"GET", "POST", " ", "\t", "/", "HTTP/1.1", "HTTP/1.0", "\r\n", "\r", "\n", ":",
                                  "Authorization", "CONTENT-LENGTH", "x", "\0", "\xff", "  :  ", "\r\n\r\n"};
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const int count = static_cast<int>(random() % 24);
        for (int i = 0; i < count; ++i) {
            // About one step in five adds an arbitrary byte; the others add a token, so that some
            // texts come close enough to a real head to be accepted.
            if (random() % 5 == 0) {
                text += static_cast<char>(random() % 256);
            } else {
                const std::string& piece = pieces[random() % std::size(pieces)];
                // The "\0" entry becomes an empty string when built from a C string, so it is
                // turned back into one real zero byte here.
                text += piece.empty() ? std::string(1, '\0') : piece;
            }
        }
        RequestHead head;
        // The promises below hold only for accepted heads, so a rejected one ends the round.
        if (transfer::parseRequestHead(text, head) != HeadError::None) continue;
        ASSERT_TRUE(head.version == "HTTP/1.1" || head.version == "HTTP/1.0") << testing::PrintToString(text);
        for (const auto& [name, value] : head.headers) {
            for (char c : name) ASSERT_FALSE(c >= 'A' && c <= 'Z') << testing::PrintToString(text);
            // A name can be empty when a line starts with its colon, and front() or back() on an
            // empty string is undefined.
            if (!name.empty()) {
                ASSERT_NE(name.front(), ' ');
                ASSERT_NE(name.back(), '\r');
            }
            if (!value.empty()) {
                ASSERT_NE(value.front(), '\t');
                ASSERT_NE(value.back(), ' ');
            }
        }
    }
}

struct OriginCase {
    const char* name;
    std::string head;
    bool foreign;
};

class ForeignRequests : public testing::TestWithParam<OriginCase> {};

TEST_P(ForeignRequests, AreTheOnesNamingAnotherHostOrOrigin) {
    // The head is passed as raw text, not parsed, so repeated headers are still visible to the
    // check.
    EXPECT_EQ(transfer::foreignRequest(GetParam().head, "192.168.1.20", 8766), GetParam().foreign);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ForeignRequests,
    testing::Values(OriginCase{"OwnHost", "GET / HTTP/1.1\r\nHost: 192.168.1.20:8766", false},
                    OriginCase{"NoHost", "GET / HTTP/1.0\r\nAccept: */*", false},
                    OriginCase{"NoHeadersAtAll", "GET / HTTP/1.0", false},
                    OriginCase{"NameCaseAndBlanks", "POST / HTTP/1.1\r\n hoSt\t:  192.168.1.20:8766 \t\r\nORIGIN:http://192.168.1.20:8766", false},
                    OriginCase{"OwnOrigin", "POST / HTTP/1.1\r\nOrigin: http://192.168.1.20:8766\r\nHost: 192.168.1.20:8766", false},
                    OriginCase{"LineWithoutColon", "GET / HTTP/1.1\r\nnonsense\r\nHost: 192.168.1.20:8766", false},
                    OriginCase{"OtherName", "GET / HTTP/1.1\r\nHost: evil.example", true},
                    OriginCase{"RebindingName", "GET / HTTP/1.1\r\nHost: evil.example:8766", true},
                    OriginCase{"NoPort", "GET / HTTP/1.1\r\nHost: 192.168.1.20", true},
                    OriginCase{"OtherPort", "GET / HTTP/1.1\r\nHost: 192.168.1.20:8767", true},
                    OriginCase{"Loopback", "GET / HTTP/1.1\r\nHost: 127.0.0.1:8766", true},
                    OriginCase{"EmptyHost", "GET / HTTP/1.1\r\nHost:", true},
                    OriginCase{"RepeatedHost", "GET / HTTP/1.1\r\nHost: 192.168.1.20:8766\r\nHost: 192.168.1.20:8766", true},
                    OriginCase{"OtherOrigin", "POST / HTTP/1.1\r\nHost: 192.168.1.20:8766\r\nOrigin: http://evil.example", true},
                    OriginCase{"NullOrigin", "POST / HTTP/1.1\r\nHost: 192.168.1.20:8766\r\nOrigin: null", true},
                    OriginCase{"SecureOrigin", "POST / HTTP/1.1\r\nOrigin: https://192.168.1.20:8766", true},
                    OriginCase{"OriginWithPath", "POST / HTTP/1.1\r\nOrigin: http://192.168.1.20:8766/", true},
                    OriginCase{"RepeatedOrigin",
                               "POST / HTTP/1.1\r\nOrigin: http://192.168.1.20:8766\r\nOrigin: http://192.168.1.20:8766", true}),
    [](const testing::TestParamInfo<OriginCase>& param) { return std::string(param.param.name); });

struct LengthCase {
    const char* name;
    std::string head;
    bool ambiguous;
};

class LengthHeaders : public testing::TestWithParam<LengthCase> {};

TEST_P(LengthHeaders, AreAmbiguousWhenTwoReadersCouldDisagree) {
    EXPECT_EQ(transfer::ambiguousLength(GetParam().head), GetParam().ambiguous);
}

// Ambiguity comes from a sign anywhere in the value, or from repeated values that differ as text
// after trimming: 12 and 012 clash although the numbers are equal, while 12 and a padded 12 agree.
// A lone 12x is not ambiguous, merely not a number. The request line and other headers must not
// count, hence the signs placed there.
INSTANTIATE_TEST_SUITE_P(
    Cases, LengthHeaders,
    testing::Values(LengthCase{"None", "POST / HTTP/1.1\r\nHost: a", false},
                    LengthCase{"One", "POST / HTTP/1.1\r\nContent-Length: 48044", false},
                    LengthCase{"RepeatedAlike", "POST / HTTP/1.1\r\nContent-Length: 12\r\ncontent-length:\t12 ", false},
                    LengthCase{"NotANumber", "POST / HTTP/1.1\r\nContent-Length: 12x", false},
                    LengthCase{"InTheRequestLine", "POST /Content-Length:+1 HTTP/1.1\r\nContent-Length: 1", false},
                    LengthCase{"OtherHeaderWithSign", "POST / HTTP/1.1\r\nX-Photo-X: -300\r\nContent-Length: 5", false},
                    LengthCase{"Plus", "POST / HTTP/1.1\r\nContent-Length: +48044", true},
                    LengthCase{"Minus", "POST / HTTP/1.1\r\nContent-Length: -1", true},
                    LengthCase{"SignInside", "POST / HTTP/1.1\r\nContent-Length: 4-8", true},
                    LengthCase{"TwoValues", "POST / HTTP/1.1\r\nContent-Length: 48044\r\nContent-Length: 12", true},
                    LengthCase{"TwoValuesAnyCase", "POST / HTTP/1.1\r\ncontent-length: 12\r\nCONTENT-LENGTH: 48044", true},
                    LengthCase{"SecondEmpty", "POST / HTTP/1.1\r\nContent-Length: 12\r\nContent-Length:", true},
                    LengthCase{"ZeroPadded", "POST / HTTP/1.1\r\nContent-Length: 12\r\nContent-Length: 012", true}),
    [](const testing::TestParamInfo<LengthCase>& param) { return std::string(param.param.name); });

// A short pace for the tests: 16 KiB in every 200 ms window, and no more than 1 s without a byte.
constexpr transfer::BodyPace kTestPace{200, 16384, 1000};

// Sends `size` bytes in pieces of `piece` bytes every `everyMs`, until done or told to stop.
struct PacedWriter {
    // Written by the destructor and read by the sending thread, so it has to be atomic.
    std::atomic<bool> stop{false};
    std::atomic<std::size_t> sent{0};
    // Started in the constructor body, once both atomics are initialised, because the thread uses
    // them at once.
    std::thread thread;
    PacedWriter(int socket, std::size_t size, std::size_t piece, int everyMs) {
        // The parameters are captured by value since they are gone when the constructor returns;
        // this is captured so the loop sees the live flag and counter.
        thread = std::thread([=, this] {
            const std::string bytes(piece, 'b');
            while (!stop && sent < size) {
                // The last piece is shortened to what is left, so exactly the requested size is
                // sent. A failed send ends the thread, as happens once the reading end is closed.
                if (!transfer::sendAll(socket, std::string_view(bytes).substr(0, std::min(piece, size - sent)))) return;
                // Only this thread changes the counter, so the minimum is the same one that was
                // just sent.
                sent += std::min(piece, size - sent);
                std::this_thread::sleep_for(std::chrono::milliseconds(everyMs));
            }
        });
    }
    ~PacedWriter() {
        // The flag must be set before joining, or a long body would keep the join waiting until it
        // was sent in full.
        stop = true;
        thread.join();
    }
};

// Reads the whole body through the reader; the count received, or -1 on failure.
long readBody(transfer::BodyReader& reader) {
    std::vector<char> chunk(65536);
    long total = 0;
    for (;;) {
        const long got = reader.receive(chunk.data(), chunk.size());
        if (got < 0) return -1;
        // Zero means the body is complete, not that the peer closed early; an early close comes
        // back as a negative count.
        if (got == 0) return total;
        total += got;
    }
}

TEST(BodyReader, TakesASlowButSteadyBody) {
    SocketPair pair;
    // 4 KiB every 20 ms is about 100 KiB in a 500 ms window that owes 8 KiB: a margin wide enough
    // for a loaded machine's scheduling, over about two windows.
    PacedWriter writer(pair.client, 200 * 1024, 4096, 20);
    // The length covers the whole body, and the 100 bytes that came with the head are subtracted,
    // leaving exactly the 200 KiB the writer sends in 50 pieces over about a second.
    transfer::BodyReader reader(pair.server, 200 * 1024 + 100, 100, transfer::BodyPace{500, 8192, 1000});
    EXPECT_EQ(readBody(reader), 200 * 1024);
    EXPECT_EQ(reader.remaining(), 0u);
    // With nothing left to read the buffer is not touched, so a null pointer is fine.
    EXPECT_EQ(reader.receive(nullptr, 10), 0);
}

TEST(BodyReader, CutsABodyThatTricklesBelowThePace) {
    SocketPair pair;
    // 10 bytes every 20 ms keeps clear of the stall limit, but brings 100 bytes in a window.
    PacedWriter writer(pair.client, 1 << 20, 10, 20);
    transfer::BodyReader reader(pair.server, 1 << 20, 0, kTestPace);
    EXPECT_EQ(readBody(reader), -1);
    // At this rate the full 1 MiB would take about 35 minutes, so a smaller count shows the reader
    // gave up early.
    EXPECT_LT(writer.sent.load(), std::size_t{1} << 20);
    // A failure is final: later calls fail again without using the buffer.
    EXPECT_EQ(reader.receive(nullptr, 10), -1);
}

TEST(BodyReader, OwesOnlyTheRestOfTheBodyInAWindow) {
    SocketPair pair;
    // 300 bytes in all, 100 of them with the head: the window owes only what is left, not its
    // 16 KiB. The window is long enough that a loaded machine's scheduling cannot push the last
    // piece past it.
    PacedWriter writer(pair.client, 200, 50, 60);
    // Four pieces of 50 bytes at 60 ms are written in about 200 ms, well inside the 1500 ms
    // window.
    transfer::BodyReader reader(pair.server, 300, 100, transfer::BodyPace{1500, 16384, 1500});
    EXPECT_EQ(readBody(reader), 200);
}

TEST(BodyReader, CutsAStalledOrClosedClient) {
    {
        SocketPair pair;
        transfer::sendAll(pair.client, "abc");
        // The 60 s window owes a single byte, so the pace cannot be what fails; only the 200 ms
        // stall limit can end this read.
        transfer::BodyReader reader(pair.server, 100, 0, transfer::BodyPace{60000, 1, 200});
        EXPECT_EQ(readBody(reader), -1);  // three bytes, then nothing for longer than the stall limit
    }
    SocketPair pair;
    transfer::sendAll(pair.client, "abc");
    ::shutdown(pair.client, SHUT_WR);
    // Three of 100 bytes arrive before the end of the stream, and a short body must count as a
    // failure rather than as complete.
    transfer::BodyReader reader(pair.server, 100, 0, kTestPace);
    EXPECT_EQ(readBody(reader), -1);
}

}  // namespace
