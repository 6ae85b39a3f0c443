#pragma once
// Small HTTP/1.x pieces shared by the two LAN servers (transfer page and branding portal):
// socket set-up, waits, whole sends, reply heads and the parsing of a request head.
// POSIX sockets; every send uses MSG_NOSIGNAL so a browser that goes away cannot raise SIGPIPE.
// The once-per-process transfer::initialize is the platform layer's (platform/desktop.h).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace transfer {

// Waits at most timeoutMs for the socket to become readable (poll); true only when it is.
bool readable(int socket, int timeoutMs);

// Sends every byte, retrying short sends; false as soon as a send fails or the peer is gone.
bool sendAll(int socket, const void* data, std::size_t size);
bool sendAll(int socket, std::string_view data);

// Receive and send time-outs of an accepted connection.
void setTimeouts(int socket, int milliseconds);

// An IPv4 stream socket, close-on-exec and non-blocking (so an accept after a wake never blocks),
// with SO_REUSEADDR so that a stop and a new start within the TIME_WAIT minute can bind again.
// Returns -1 on failure.
int createListener();

// Binds the listener to dotted IPv4 text and the port and listens; false when the text is not
// an IPv4 address or bind or listen fails.
bool bindAndListen(int listener, const std::string& address, std::uint16_t port, int backlog);

// Accepts one connection, close-on-exec, blocking unless asked otherwise; peer receives the remote
// IPv4 address exactly as the socket reports it (network byte order). -1 when nothing was
// accepted, with errno from the accept.
int acceptClient(int listener, std::uint32_t& peer, bool nonBlocking = false);

// Closes a socket, ignoring -1.
void closeSocket(int socket);

// Bounds of the drain after a refusal (half-close, then read and discard until the client closes,
// the time is up or this many bytes were discarded): long enough for a browser that sends a small
// body with its head to finish and read the reply instead of a reset connection, short enough that
// a trickling client gains nothing.
inline constexpr int kDrainMs = 2000;
inline constexpr std::size_t kDrainBytes = 65536;

// "HTTP/1.1 <status> <reason>" and the fixed header lines, ending with the blank line.
// pagePolicy adds the Content-Security-Policy line that lets a self-contained page run.
std::string responseHead(int status, std::string_view reason, std::string_view contentType,
                         std::size_t contentLength, bool pagePolicy);

inline constexpr std::string_view kTextPlain = "text/plain; charset=utf-8";

// Compares in time that depends only on the lengths: every byte of the longer text is visited
// and the lengths take part in the result.
bool constantTimeEqual(std::string_view a, std::string_view b);

// One request head (the bytes before the blank line).
struct RequestHead {
    std::string method;
    std::string path;
    std::string version;
    std::map<std::string, std::string> headers;  // names lower-cased; a repeated name keeps the last value

    // The value of a header by its lower-case name, empty when absent.
    std::string header(const std::string& name) const;
    bool has(const std::string& name) const { return headers.count(name) != 0; }
};

// The first three words of a request line, split at white space; a missing word stays empty.
void splitRequestLine(std::string_view line, std::string& method, std::string& path, std::string& version);

enum class HeadError { None, Version, Header };

// Splits the request line into method, path and version (which must be HTTP/1.1 or HTTP/1.0)
// and every further line into a header name and value, trimmed, the name lower-cased.
HeadError parseRequestHead(std::string_view head, RequestHead& out);

// Limits of reading a request head.
inline constexpr std::size_t kMaxHeadBytes = 16383;    // more than this without the blank line fails
inline constexpr std::size_t kHeadReceiveBytes = 4096;  // one receive
inline constexpr int kHeadDeadlineMs = 15000;          // the whole head, however slowly it trickles
inline constexpr int kSocketTimeoutMs = 5000;          // no byte of a head, or one receive or send

enum class HeadState { Arriving, Whole, TooLarge };

// Where a request head stands in the bytes received so far: whole once they hold the blank line
// "\r\n\r\n" (headEnd is then the offset just past it), too large when they hold more than
// kMaxHeadBytes without it. looked: how many bytes an earlier call already searched.
HeadState headState(std::string_view received, std::size_t looked, std::size_t& headEnd);

// The minimum pace of a request body: after every window the client must have sent at least
// windowBytes in that window, or the rest of the body. A slow but steady link passes (64 KiB in 5 s
// is 13 KiB/s); a client that trickles a few bytes to stay inside the per-receive time-out does not.
// No byte for stallMs ends the body too, as the per-receive time-out does.
struct BodyPace {
    int windowMs = 5000;
    std::size_t windowBytes = 65536;
    int stallMs = kSocketTimeoutMs;
};

// Receives one request body of a known length from a connection, under the pace above and the
// per-receive time-out. Each server decides from the head whether to read a body at all.
class BodyReader {
public:
    // received: the body bytes that came with the head (they count toward the first window).
    BodyReader(int socket, std::uint64_t length, std::uint64_t received, BodyPace pace = {});

    // Receives at most size bytes, and never more than the body still lacks. Returns the count
    // received (0 once the body is complete), or -1 when the client closed, a receive failed, or
    // the client fell behind the pace; after -1 every call returns -1.
    long receive(char* into, std::size_t size);

    std::uint64_t remaining() const { return length_ - received_; }

private:
    int socket_;
    std::uint64_t length_;
    std::uint64_t received_;
    BodyPace pace_;
    std::chrono::steady_clock::time_point lastByte_;
    std::chrono::steady_clock::time_point windowEnd_;
    std::uint64_t windowStart_;  // received_ when the window began
    bool failed_ = false;
};

// The "Host" and "Origin" headers of a request head (the bytes before the blank line) against the
// server's own address and port: true when a Host header names anything else, an Origin header is
// anything but "http://address:port", or either header is repeated. A browser always sends Host and
// sends Origin with every cross-site POST, so this refuses DNS rebinding and pages of other sites;
// a client without a Host header is not a browser and gains nothing it could not have by sending one.
bool foreignRequest(std::string_view head, std::string_view address, std::uint16_t port);

// The "Content-Length" lines of a request head (names in any case) that two readers could take for
// different bodies: two lines with different values, or a value with a sign ("+48044", which
// strtoull reads as a number). Both servers refuse such a request whole with 400.
bool ambiguousLength(std::string_view head);

// The reply to a foreign request (403 Forbidden).
inline constexpr std::string_view kForeignText = "Open this page at the address shown in the app.";

}  // namespace transfer
