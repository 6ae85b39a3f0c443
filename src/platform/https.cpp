// HTTPS requests through libcurl: a new handle per call, HTTPS only, certificate and host name
// always verified, no redirects, no decompression, bounded bodies and time limits.
#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>

#include "base/text.h"
#include "base/utf8.h"
#include "platform/native.h"
#include "version.h"

namespace desktop::native {

namespace {

// Carries out one blocking request at a time per call and turns its outcome into a status, body
// bytes and a readable error. The public request functions differ only in limits and header
// output; both end in perform, which checks the input, configures curl and runs the transfer.
// During the transfer curl calls onHeader, onBody and onProgress, which share one Exchange and
// record there why they stopped it. perform reads those flags afterwards to choose the message.
// The test target is the state shared between calls; it is guarded by a mutex and copied at the
// start of each request.
constexpr const char* kUserAgent = "Tamberlino Studio/" TAMBERLINO_VERSION " (Linux)";
constexpr std::size_t kMaxBody = 68157440;  // 65 MiB, both directions
constexpr std::size_t kExcerptBytes = 300;
constexpr long kReadUnit = 16384;

// Held for each access to testTarget, so a request on one thread cannot read it while another
// replaces it.
std::mutex testTargetLock;
std::optional<HttpsTestTarget> testTarget;

HttpsTestTarget currentTarget() {
    std::lock_guard<std::mutex> hold(testTargetLock);
    // Returns a copy, so a running request keeps its settings even if the target changes. Without
    // a test target, the default-constructed value supplies port and time limits for ordinary
    // requests.
    return testTarget ? *testTarget : HttpsTestTarget{};
}

bool curlReady() {
    // The static runs curl's global set-up once, even with several threads arriving together, and
    // remembers a failure as well.
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

void failWith(std::string& error, const std::string& phrase, long code) {
    // The code may be a CURLcode or a CURLUcode, whose numbers overlap, so it can be read only
    // together with its phrase. A refused connection gives "Could not reach the Gallery (error
    // 7)."
    error = phrase + " (error " + std::to_string(code) + ").";
}

// The service's name at the start of a sentence.
std::string capitalised(std::string name) {
    if (!name.empty() && name[0] >= 'a' && name[0] <= 'z') name[0] = static_cast<char>(name[0] - 'a' + 'A');
    return name;
}

using Clock = std::chrono::steady_clock;

// State of a single transfer, living on perform's stack and reached by the callbacks through their
// user pointer. It owns nothing: handle, response and cancel belong to others and must outlive the
// transfer.
struct Exchange {
    CURL* handle = nullptr;
    std::vector<std::uint8_t>* response = nullptr;
    std::size_t maxBody = kMaxBody;
    std::size_t received = 0;
    bool tooLarge = false;
    bool statusSeen = false;
    bool headersDone = false;
    std::string headerBlock;
    curl_off_t bodySize = 0;
    long sendIdleMs = 0;
    long receiveIdleMs = 0;
    int phase = 0;  // 0 connecting, 1 sending, 2 waiting for or reading the reply
    // -1 cannot be a real byte count, so the first progress call registers as activity and starts
    // the idle clock.
    curl_off_t lastUp = -1;
    curl_off_t lastDown = -1;
    Clock::time_point lastActivity = Clock::now();
    bool idleTooLong = false;
    const std::atomic<bool>* cancel = nullptr;
    bool cancelled = false;
};

std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto& exchange = *static_cast<Exchange*>(user);
    const std::size_t length = size * count;
    // Later lines, such as trailers after a chunked body, are ignored. The full length is still
    // returned, since curl treats any other count as an error and aborts.
    if (exchange.headersDone) return length;
    const std::string line(data, length);
    if (line.rfind("HTTP/", 0) == 0) {
        exchange.statusSeen = true;
        // A new status line discards the block before it. After "100 Continue" and then "200 OK",
        // headerBlock holds only the headers of the 200 reply.
        exchange.headerBlock = line;
    } else {
        exchange.headerBlock += line;
        if (line == "\r\n" || line == "\n") {
            long code = 0;
            curl_easy_getinfo(exchange.handle, CURLINFO_RESPONSE_CODE, &code);
            // The blank line ends a block, but interim replies below 200 are followed by another,
            // so collection goes on after them.
            exchange.headersDone = code >= 200;
        }
    }
    return length;
}

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& exchange = *static_cast<Exchange*>(user);
    const std::size_t length = size * count;
    // received never exceeds maxBody, so the subtraction cannot wrap. With a limit of 100 and 90
    // bytes stored, a chunk of 11 is refused whole because only 10 fit.
    if (length > exchange.maxBody - exchange.received) {
        exchange.tooLarge = true;
        // Returning fewer bytes than offered makes curl stop with a write error; tooLarge lets
        // perform tell this from other failures. Chunks already appended stay in response.
        return 0;
    }
    // An exception must not travel through curl's C code, so running out of memory is turned into
    // an aborted transfer.
    try {
        exchange.response->insert(exchange.response->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    exchange.received += length;
    return length;
}

// Send and receive limits are idle limits: time without progress in the current phase.
int onProgress(void* user, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded) {
    auto& exchange = *static_cast<Exchange*>(user);
    // Cancellation is noticed only when curl makes a progress call. The flag carries no other data
    // between threads, so relaxed order is enough.
    if (exchange.cancel != nullptr && exchange.cancel->load(std::memory_order_relaxed)) {
        exchange.cancelled = true;
        return 1;
    }
    const auto now = Clock::now();
    curl_off_t connected = 0;
    // This time stays 0 until the TLS handshake has finished, which makes it the mark for the end
    // of the connecting phase.
    curl_easy_getinfo(exchange.handle, CURLINFO_APPCONNECT_TIME_T, &connected);
    // A status line ends the sending phase even if body bytes remain, because a server may answer
    // before it has read everything.
    const int phase = connected == 0 ? 0 : (uploaded < exchange.bodySize && !exchange.statusSeen ? 1 : 2);
    // Any movement in either direction, or a change of phase, restarts the clock. With a limit of
    // 5000 ms, a byte arriving after 4900 ms grants another 5000.
    if (phase != exchange.phase || uploaded != exchange.lastUp || downloaded != exchange.lastDown) {
        exchange.phase = phase;
        exchange.lastUp = uploaded;
        exchange.lastDown = downloaded;
        exchange.lastActivity = now;
        return 0;
    }
    if (phase == 0) return 0;  // the connect limit covers this phase
    const long limit = phase == 1 ? exchange.sendIdleMs : exchange.receiveIdleMs;
    const auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(now - exchange.lastActivity).count();
    if (idle > limit) {
        exchange.idleTooLong = true;
        return 1;
    }
    return 0;
}

// A transfer that ended for a reason the user can act on: the service is out of reach, it was too
// slow (an idle limit, the connect limit or the overall deadline), or the program cancelled it.
bool describeInterruption(const Exchange& exchange, CURLcode rc, const std::string& service, std::string& error) {
    // The flags are tested before the curl code, since cancelling and idling both end as the same
    // "aborted by callback" code. On false, error is untouched and the caller supplies its own
    // wording.
    if (exchange.cancelled) {
        error = "The " + service + " request was cancelled.";
    } else if (exchange.idleTooLong || rc == CURLE_OPERATION_TIMEDOUT) {
        error = "The " + service + " did not answer in time.";
    } else if (rc == CURLE_COULDNT_RESOLVE_PROXY || rc == CURLE_COULDNT_RESOLVE_HOST || rc == CURLE_COULDNT_CONNECT) {
        failWith(error, "Could not reach the " + service, rc);
    } else {
        return false;
    }
    return true;
}

bool pathAcceptable(const std::string& path) {
    // A line break would end the request line early and let the rest pass as headers; a backslash
    // can be read as a slash by some parsers.
    return !path.empty() && path.front() == '/' && path.find_first_of("\r\n\\") == std::string::npos;
}

// The caller's header lines, plus blank overrides that keep curl from adding headers of its own.
curl_slist* headerList(const std::string& headers, bool& ok) {
    // The caller owns the returned list and must free it even when ok comes back false, because it
    // then holds the lines added so far.
    curl_slist* list = nullptr;
    bool hasAccept = false, hasType = false, hasExpect = false;
    ok = true;
    std::size_t start = 0;
    while (start < headers.size()) {
        std::size_t end = headers.find("\r\n", start);
        if (end == std::string::npos) end = headers.size();
        const std::string line = headers.substr(start, end - start);
        // Steps over the line break. After a last line without one, start lies beyond the end and
        // the loop stops.
        start = end + 2;
        if (line.empty()) continue;
        // Names are compared in lower case up to the colon, so "ACCEPT: text/plain" counts as
        // accept and no blank override is added for it.
        const std::string name = base::lowerAscii(line.substr(0, line.find(':')));
        hasAccept = hasAccept || name == "accept";
        hasType = hasType || name == "content-type";
        hasExpect = hasExpect || name == "expect";
        curl_slist* grown = curl_slist_append(list, line.c_str());
        // A failed append returns null but leaves the old list intact; assigning the null would
        // lose the only pointer to it.
        if (grown == nullptr) ok = false;
        else list = grown;
    }
    // A name with nothing after the colon tells curl to leave that header out. Suppressing Expect
    // also avoids the pause in which curl waits for "100 Continue" before sending a larger body.
    for (const auto& [present, blank] : {std::pair{hasAccept, "Accept:"}, std::pair{hasType, "Content-Type:"},
                                         std::pair{hasExpect, "Expect:"}}) {
        if (present) continue;
        curl_slist* grown = curl_slist_append(list, blank);
        if (grown == nullptr) ok = false;
        else list = grown;
    }
    return list;
}

// Frees everything on each return path of perform. curl keeps only pointers to the two lists, so
// they must stay alive until the transfer is over. The list and URL functions accept null, so a
// partly filled set is fine.
struct Handles {
    CURL* curl = nullptr;
    CURLU* url = nullptr;
    curl_slist* headers = nullptr;
    curl_slist* resolve = nullptr;
    ~Handles() {
        curl_slist_free_all(resolve);
        curl_slist_free_all(headers);
        curl_url_cleanup(url);
        if (curl != nullptr) curl_easy_cleanup(curl);
    }
};

bool perform(const std::string& host, const std::string& method, const std::string& path,
             const std::string& headers, const std::vector<std::uint8_t>& body, const RequestLimits& limits,
             std::vector<std::uint8_t>& response, int& status, std::string& error, std::string* responseHeaders);

}  // namespace

bool initializeHttps() { return curlReady(); }

bool request(const std::string& host, const std::string& method, const std::string& path,
             const std::string& headers, const std::vector<std::uint8_t>& body,
             std::vector<std::uint8_t>& response, int& status, std::string& error,
             std::string* responseHeaders) {
    return perform(host, method, path, headers, body, RequestLimits{}, response, status, error, responseHeaders);
}

bool boundedRequest(const std::string& host, const std::string& method, const std::string& path,
                    const std::string& headers, const std::vector<std::uint8_t>& body, const RequestLimits& limits,
                    std::vector<std::uint8_t>& response, int& status, std::string& error) {
    return perform(host, method, path, headers, body, limits, response, status, error, nullptr);
}

bool httpsTestTargetIsLoopback() {
    std::lock_guard<std::mutex> hold(testTargetLock);
    // False without a test target, and also for one whose address does not begin with "127.".
    return testTarget && testTarget->resolveTo.rfind("127.", 0) == 0;
}

void setHttpsTestTarget(const HttpsTestTarget* target) {
    // The target is copied, so the caller's object may go away afterwards. Null restores the
    // defaults; requests already running keep the copy they took.
    std::lock_guard<std::mutex> hold(testTargetLock);
    if (target == nullptr) testTarget.reset();
    else testTarget = *target;
}

namespace {

// Returns true only for a complete reply with a status from 200 to 299. Body bytes are appended to
// response, not put in place of its content. status is set as soon as a valid code is known, so it
// can be meaningful even when the result is false; before that point it keeps the caller's value.
bool perform(const std::string& host, const std::string& method, const std::string& path,
             const std::string& headers, const std::vector<std::uint8_t>& body, const RequestLimits& limits,
             std::vector<std::uint8_t>& response, int& status, std::string& error, std::string* responseHeaders) {
    const std::string service = limits.service != nullptr ? limits.service : "Gallery";
    if (!pathAcceptable(path) || body.size() > kMaxBody) {
        error = "Invalid " + service + " request.";
        return false;
    }
    // A request cancelled beforehand ends here, without opening a connection.
    if (limits.cancel != nullptr && limits.cancel->load(std::memory_order_relaxed)) {
        error = "The " + service + " request was cancelled.";
        return false;
    }
    const HttpsTestTarget target = currentTarget();
    Handles handles;
    if (!curlReady() || (handles.curl = curl_easy_init()) == nullptr) {
        failWith(error, "Could not start the " + service + " connection", CURLE_FAILED_INIT);
        return false;
    }
    CURL* curl = handles.curl;
    // Keeps curl from using signals for its timeouts, which would be unsuitable in a program with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, target.connectMs);

    const std::string origin = "https://" + host + ":" + std::to_string(target.port);
    if (target.resolveTo.rfind("127.", 0) == 0) {
        const std::string entry = host + ":" + std::to_string(target.port) + ":" + target.resolveTo;
        handles.resolve = curl_slist_append(nullptr, entry.c_str());
        if (handles.resolve == nullptr || curl_easy_setopt(curl, CURLOPT_RESOLVE, handles.resolve) != CURLE_OK) {
            failWith(error, "Could not prepare the " + service + " request", CURLE_OUT_OF_MEMORY);
            return false;
        }
    }
    // Zero or less sets no overall deadline, leaving the connect and idle limits in charge.
    if (limits.totalMs > 0) curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, limits.totalMs);
    handles.url = curl_url();
    if (handles.url == nullptr) {
        failWith(error, "Could not connect to " + service, CURLUE_OUT_OF_MEMORY);
        return false;
    }
    // The origin is parsed alone first, so a bad host is reported as a connection problem and a
    // bad path, below, as a preparation problem.
    if (const CURLUcode rc = curl_url_set(handles.url, CURLUPART_URL, (origin + "/").c_str(), 0); rc != CURLUE_OK) {
        failWith(error, "Could not connect to " + service, rc);
        return false;
    }

    // The path goes out exactly as given: refuse one that the URL parser would read differently.
    const std::string address = origin + path;
    if (const CURLUcode rc = curl_url_set(handles.url, CURLUPART_URL, address.c_str(), CURLU_PATH_AS_IS);
        rc != CURLUE_OK) {
        failWith(error, "Could not prepare the " + service + " request", rc);
        return false;
    }
    char* parsedPath = nullptr;
    char* parsedQuery = nullptr;
    // Path and query are read back and joined for comparison with the input. "/a?b#c" comes back
    // as "/a?b", since the fragment is split off, and is refused.
    curl_url_get(handles.url, CURLUPART_PATH, &parsedPath, 0);
    const CURLUcode queryRc = curl_url_get(handles.url, CURLUPART_QUERY, &parsedQuery, 0);
    std::string rebuilt = parsedPath ? parsedPath : "";
    // The parser returns the query without its question mark, so it is put back. A path without a
    // query gives an error code here, which is expected.
    if (queryRc == CURLUE_OK && parsedQuery != nullptr) rebuilt += std::string("?") + parsedQuery;
    curl_free(parsedPath);
    curl_free(parsedQuery);
    bool headersOk = false;
    handles.headers = headerList(headers, headersOk);
    // Each option is checked because a setting that silently failed, such as certificate checking
    // or the https restriction, would change what the request guarantees. The custom method sets
    // only the verb; the body handling is chosen below.
    if (rebuilt != path || !headersOk || curl_easy_setopt(curl, CURLOPT_URL, address.c_str()) != CURLE_OK ||
        curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L) != CURLE_OK ||
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https") != CURLE_OK ||
        curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)) != CURLE_OK ||
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str()) != CURLE_OK ||
        curl_easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent) != CURLE_OK ||
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, handles.headers) != CURLE_OK ||
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L) != CURLE_OK ||
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L) != CURLE_OK ||
        (!target.caFile.empty() && curl_easy_setopt(curl, CURLOPT_CAINFO, target.caFile.c_str()) != CURLE_OK)) {
        failWith(error, "Could not prepare the " + service + " request", CURLE_URL_MALFORMAT);
        return false;
    }
    // Setting the verb alone would leave curl waiting for a body that a HEAD reply does not have.
    if (method == "HEAD") {
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    } else if (!body.empty() || method != "GET") {
        // The explicit size lets the body contain zero bytes. Other methods with an empty body
        // take this branch too and announce length 0, while a GET without a body stays plain. curl
        // does not copy the data, so body must remain unchanged during the transfer.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.empty() ? "" : reinterpret_cast<const char*>(body.data()));
    }

    // A redirect therefore arrives as an ordinary reply and, with a status such as 302, ends in
    // the error branch at the bottom.
    if (const CURLcode rc = curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L); rc != CURLE_OK) {
        failWith(error, "Could not configure the " + service + " request", rc);
        return false;
    }

    Exchange exchange;
    exchange.handle = curl;
    exchange.response = &response;
    // A caller can lower the size limit but not raise it above kMaxBody.
    exchange.maxBody = std::min(limits.maxResponse, kMaxBody);
    exchange.bodySize = static_cast<curl_off_t>(body.size());
    exchange.sendIdleMs = target.sendIdleMs;
    exchange.receiveIdleMs = target.receiveIdleMs;
    exchange.cancel = limits.cancel;
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, kReadUnit);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &exchange);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &exchange);
    // curl leaves progress calls off by default; without this line neither cancelling nor the idle
    // limits would work.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &exchange);

    // response may already hold data, so this marks where the present reply begins.
    const std::size_t bodyStart = response.size();
    const CURLcode rc = curl_easy_perform(curl);

    // No status line means there was no HTTP reply at all. If curl still reports success, "got
    // nothing" is used so that the message does not show error 0.
    if (!exchange.statusSeen) {
        if (!describeInterruption(exchange, rc, service, error)) {
            failWith(error, "Could not complete the secure " + service + " request",
                     rc == CURLE_OK ? CURLE_GOT_NOTHING : rc);
        }
        return false;
    }
    long code = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    if (code < 100 || code > 999) {
        failWith(error, "Could not read the " + service + " response status", rc);
        return false;
    }
    status = static_cast<int>(code);
    // Headers that are not valid UTF-8 are not passed on; the caller's string then keeps its
    // earlier content, though the request may still succeed.
    if (responseHeaders != nullptr && !exchange.headerBlock.empty() && base::validUtf8(exchange.headerBlock)) {
        *responseHeaders = exchange.headerBlock;
    }
    // Must come before the check of rc: the refusal in onBody also makes curl return a write
    // error, which would produce a less precise message.
    if (exchange.tooLarge) {
        error = capitalised(service) + " response is too large.";
        return false;
    }
    // The reply began but broke off. status is already set, and response may contain part of the
    // body.
    if (rc != CURLE_OK) {
        if (!describeInterruption(exchange, rc, service, error)) {
            failWith(error, "Could not read the " + service + " response", rc);
        }
        return false;
    }
    if (code >= 200 && code <= 299) {
        error.clear();
        return true;
    }
    // The service's own text explains a failure best, so up to 300 bytes of this reply become the
    // error. From a 1200-byte body the first 300 are used; an empty one gives "Gallery returned
    // HTTP 404". The whole body remains in response.
    const std::size_t available = response.size() - bodyStart;
    std::string excerpt(response.begin() + static_cast<std::ptrdiff_t>(bodyStart),
                        response.begin() + static_cast<std::ptrdiff_t>(bodyStart + std::min(available, kExcerptBytes)));
    while (!excerpt.empty() && (excerpt.back() == '\r' || excerpt.back() == '\n')) excerpt.pop_back();
    error = excerpt.empty() ? capitalised(service) + " returned HTTP " + std::to_string(code) : excerpt;
    return false;
}

}  // namespace

}  // namespace desktop::native

// Calling this early shows at once whether curl can start; later requests reuse the remembered
// result.
bool desktop::initializeHttps() { return native::initializeHttps(); }
