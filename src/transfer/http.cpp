/*
 * Supplies the socket steps and HTTP/1.x parsing that a server strings together for one
 * connection: make and bind a listener, accept a client, gather bytes until the blank line,
 * examine and split the head, read the body, then send a reply. Head functions work on text the
 * caller has already received and keep nothing between calls. Body reading is the stateful part:
 * its counters and time points live in the reader object and carry the pace rules from one receive
 * to the next. Sockets stay owned by the caller throughout.
 */
#include "transfer/http.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <utility>

#include "base/text.h"

namespace transfer {
namespace {

// The two ends strip different sets: line breaks go only from the end, so a stray "\n" at the
// front stays part of a header name or value.
bool isTrimmedAtEnd(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }
bool isTrimmedAtStart(char c) { return c == '\t' || c == ' '; }
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::string_view trim(std::string_view text) {
    while (!text.empty() && isTrimmedAtEnd(text.back())) text.remove_suffix(1);
    while (!text.empty() && isTrimmedAtStart(text.front())) text.remove_prefix(1);
    return text;
}

// The first word of text at or after pos, moving pos past it.
std::string nextWord(std::string_view text, std::size_t& pos) {
    while (pos < text.size() && isSpace(text[pos])) ++pos;
    // At the end of the text start equals text.size(), which substr accepts, so a missing word
    // comes back empty instead of throwing.
    const std::size_t start = pos;
    while (pos < text.size() && !isSpace(text[pos])) ++pos;
    return std::string(text.substr(start, pos - start));
}

int remainingMs(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // The cast drops fractions, so 0.4 ms left gives 0 here. A caller that polls with the result
    // must raise it to 1 or it would spin until the deadline.
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

bool readable(int socket, int timeoutMs) {
    pollfd entry{socket, POLLIN, 0};
    for (;;) {
        const int result = ::poll(&entry, 1, timeoutMs);
        if (result < 0 && errno == EINTR) continue;
        // A hang-up or socket error counts as readable too, because the recv that follows then
        // reports it at once.
        return result > 0 && (entry.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
    }
}

bool sendAll(int socket, const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t sent = ::send(socket, bytes, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        // A send time-out also lands here, so after false the peer may hold part of the data and
        // the reply cannot be restarted on this connection.
        if (sent <= 0) return false;
        bytes += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

bool sendAll(int socket, std::string_view data) { return sendAll(socket, data.data(), data.size()); }

void setTimeouts(int socket, int milliseconds) {
    timeval limit{};
    limit.tv_sec = milliseconds / 1000;
    // The remainder becomes microseconds: 2500 ms gives 2 s and 500000 us.
    limit.tv_usec = (milliseconds % 1000) * 1000;
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

int createListener() {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener < 0) return -1;
    const int on = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    return listener;
}

// The listener stays open when this returns false; closing it is left to the caller.
bool bindAndListen(int listener, const std::string& address, std::uint16_t port, int backlog) {
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(port);
    if (::inet_pton(AF_INET, address.c_str(), &where.sin_addr) != 1) return false;
    if (::bind(listener, reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0) return false;
    return ::listen(listener, backlog) == 0;
}

int acceptClient(int listener, std::uint32_t& peer, bool nonBlocking) {
    sockaddr_in from{};
    socklen_t length = sizeof from;
    const int client = ::accept4(listener, reinterpret_cast<sockaddr*>(&from), &length,
                                 SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0));
    // peer is left untouched here, so read it only after a non-negative result.
    if (client < 0) return -1;
    // A peer whose address is not IPv4 is given 0, which no paired browser can have.
    peer = from.sin_family == AF_INET ? from.sin_addr.s_addr : 0;
    return client;
}

void closeSocket(int socket) {
    if (socket >= 0) ::close(socket);
}

std::string responseHead(int status, std::string_view reason, std::string_view contentType,
                         std::size_t contentLength, bool pagePolicy) {
    std::string head = "HTTP/1.1 ";
    head += std::to_string(status);
    head += ' ';
    head += reason;
    head += "\r\nContent-Type: ";
    head += contentType;
    head += "\r\nContent-Length: ";
    head += std::to_string(contentLength);
    head += "\r\nConnection: close\r\nCache-Control: no-store\r\n"
            "X-Content-Type-Options: nosniff\r\nReferrer-Policy: no-referrer\r\nX-Frame-Options: DENY\r\n";
    if (pagePolicy) {
        head += "Content-Security-Policy: default-src 'none'; style-src 'unsafe-inline'; "
                "script-src 'unsafe-inline'; img-src 'self' blob:; font-src 'self'; connect-src 'self'; "
                "base-uri 'none'; form-action 'self'\r\n";
    }
    // This empty line ends the head; the caller must follow it with exactly contentLength body
    // bytes.
    head += "\r\n";
    return head;
}

bool constantTimeEqual(std::string_view a, std::string_view b) {
    // Starting from the lengths matters because a missing byte is compared as 0 below: "ab" and
    // "ab\0" differ in no byte, but 2 ^ 3 = 1 already marks them unequal.
    std::size_t difference = a.size() ^ b.size();
    const std::size_t longest = a.size() > b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < longest; ++i) {
        const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        // Differences are gathered rather than returned at once, so the time does not show where
        // the first mismatch lies.
        difference |= static_cast<std::size_t>(x ^ y);
    }
    return difference == 0;
}

std::string RequestHead::header(const std::string& name) const {
    const auto found = headers.find(name);
    return found == headers.end() ? std::string() : found->second;
}

void splitRequestLine(std::string_view line, std::string& method, std::string& path, std::string& version) {
    std::size_t pos = 0;
    method = nextWord(line, pos);
    path = nextWord(line, pos);
    version = nextWord(line, pos);
}

HeadError parseRequestHead(std::string_view head, RequestHead& out) {
    // Filled separately and moved out at the end, so out keeps its old contents on every error.
    RequestHead parsed;
    const std::size_t lineEnd = head.find("\r\n");
    const std::string_view requestLine = head.substr(0, lineEnd);
    splitRequestLine(requestLine, parsed.method, parsed.path, parsed.version);
    if (parsed.version != "HTTP/1.1" && parsed.version != "HTTP/1.0") return HeadError::Version;

    std::size_t start = lineEnd == std::string_view::npos ? head.size() : lineEnd + 2;
    while (start < head.size()) {
        std::size_t end = head.find("\r\n", start);
        if (end == std::string_view::npos) end = head.size();
        const std::string_view line = head.substr(start, end - start);
        // The first colon splits the line, so a value such as host:8766 keeps its own colon. An
        // empty line has none and is an error.
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) return HeadError::Header;
        parsed.headers[base::lowerAscii(trim(line.substr(0, colon)))] = std::string(trim(line.substr(colon + 1)));
        start = end + 2;
    }
    out = std::move(parsed);
    return HeadError::None;
}

HeadState headState(std::string_view received, std::size_t looked, std::size_t& headEnd) {
    // The blank line may straddle what was searched before and what came since.
    const std::size_t from = looked < 3 ? 0 : looked - 3;
    // With 10 bytes searched and "\r\n\r" at offsets 7 to 9, the search restarts at 7; a "\n"
    // arriving at offset 10 completes the match and headEnd becomes 11.
    const std::size_t blank = received.find("\r\n\r\n", from);
    if (blank != std::string_view::npos) {
        headEnd = blank + 4;
        return HeadState::Whole;
    }
    // Size is tested only after the search fails, so a buffer over the limit that already holds
    // the blank line is still Whole.
    return received.size() > kMaxHeadBytes ? HeadState::TooLarge : HeadState::Arriving;
}

// Clamping received to length keeps length_ - received_ from wrapping below zero. windowEnd_ is
// computed from lastByte_, so lastByte_ must stay declared before it in the class.
BodyReader::BodyReader(int socket, std::uint64_t length, std::uint64_t received, BodyPace pace)
    : socket_(socket),
      length_(length),
      received_(received < length ? received : length),
      pace_(pace),
      lastByte_(std::chrono::steady_clock::now()),
      windowEnd_(lastByte_ + std::chrono::milliseconds(pace.windowMs)),
      windowStart_(0) {}

// Each pass checks the pace window, then the stall limit, and only then waits for bytes. The clock
// runs between calls too, so a caller that is slow to come back uses up the client's window.
long BodyReader::receive(char* into, std::size_t size) {
    if (failed_) return -1;
    const std::uint64_t lacking = length_ - received_;
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size, lacking));
    if (want == 0) return 0;
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= windowEnd_) {
            // For a body of 100000 bytes the first window owes 65536. If 70000 came, the next owes
            // min(65536, 30000) = 30000, so the last window must finish the body.
            const std::uint64_t owed = std::min<std::uint64_t>(pace_.windowBytes, length_ - windowStart_);
            if (received_ - windowStart_ < owed) break;
            windowStart_ = received_;
            // The new window runs from now rather than from the old end, so a late call faces one
            // full window instead of several already expired.
            windowEnd_ = now + std::chrono::milliseconds(pace_.windowMs);
            continue;
        }
        const auto stallEnd = lastByte_ + std::chrono::milliseconds(pace_.stallMs);
        if (now >= stallEnd) break;
        // Waiting only to the nearer limit brings the loop back in time to judge it; the minimum
        // of 1 ms below prevents a busy loop when less than that remains.
        const int wait = remainingMs(std::min(windowEnd_, stallEnd));
        if (!readable(socket_, std::max(1, wait))) continue;
        const ssize_t got = ::recv(socket_, into, want, 0);
        // Readiness from poll is no promise of data, so these errors go back to the checks above
        // instead of failing the body.
        if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (got <= 0) break;
        received_ += static_cast<std::uint64_t>(got);
        lastByte_ = std::chrono::steady_clock::now();
        return static_cast<long>(got);
    }
    failed_ = true;
    return -1;
}

namespace {

// Calls visit(lower-case name, trimmed value) for every header line of a request head (the bytes
// before the blank line) until it returns false; the request line and lines without ':' are skipped.
template <typename Visit>
void forEachHeader(std::string_view head, Visit visit) {
    // Repeated headers are each visited here, whereas the map built by parseRequestHead keeps just
    // the last; checks for duplicates therefore need the raw head.
    std::size_t start = head.find("\r\n");
    while (start != std::string_view::npos) {
        start += 2;
        const std::size_t end = head.find("\r\n", start);
        const std::string_view line = head.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        start = end;
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        if (!visit(base::lowerAscii(trim(line.substr(0, colon))), trim(line.substr(colon + 1)))) return;
    }
}

}  // namespace

bool foreignRequest(std::string_view head, std::string_view address, std::uint16_t port) {
    const std::string host = std::string(address) + ":" + std::to_string(port);
    const std::string origin = "http://" + host;
    int hosts = 0;
    int origins = 0;
    bool foreign = false;
    forEachHeader(head, [&](const std::string& name, std::string_view value) {
        // The match is exact, port included, so a Host value without ":port" is foreign.
        if (name == "host") foreign = ++hosts > 1 || value != host;
        else if (name == "origin") foreign = ++origins > 1 || value != origin;
        // Stopping at the first bad header is essential: foreign is reassigned for each match, and
        // a later good Origin would otherwise clear it.
        return !foreign;
    });
    return foreign;
}

bool ambiguousLength(std::string_view head) {
    bool seen = false;
    bool ambiguous = false;
    std::string_view first;
    forEachHeader(head, [&](const std::string& name, std::string_view value) {
        if (name != "content-length") return true;
        // Values are compared as text: "10" twice passes, while "10" and "010" count as ambiguous
        // although the numbers are equal.
        ambiguous = value.find_first_of("+-") != std::string_view::npos || (seen && value != first);
        // first is a view into head, which outlives the scan, so no copy is needed.
        if (!seen) first = value;
        seen = true;
        return !ambiguous;
    });
    return ambiguous;
}

}  // namespace transfer
