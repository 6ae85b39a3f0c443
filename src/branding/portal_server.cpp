/*
 * Runs the portal's life cycle and holds its pairing session. start builds a State, hands the
 * serving loop a function that calls handle on it, and publishes the State only once the loop
 * runs; stop ends the loop before freeing it. On the worker, route calls pair to replace the
 * session and authorised to check it and note the time. The application's side polls through flags
 * and times exchanged atomically, without the session lock.
 */
#include "branding/portal_server.h"

#include <chrono>
#include <cstdio>
#include <new>

#include "base/text.h"
#include "branding/portal_internal.h"
#include "platform/desktop.h"
#include "transfer/http.h"

namespace branding::portal {

namespace {

// Limits how many earlier sessions can still be told that another device took over; older ones get
// the general text.
constexpr std::size_t kRememberedTokens = 8;
constexpr std::uint64_t kRecentSeconds = 6;

// Outside State, so it outlives each portal. It has no lock: start writes it only while no worker
// runs, and the worker only reads it.
Names portalNames;

// Wall-clock time, which can be set back while the portal runs; isConnected allows for that.
std::uint64_t unixSeconds() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(now).count());
}

// Lets pair accept a code sent as a quoted string: "123-456" in quotes is compared as 123-456.
std::string withoutQuotes(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c != '"') out += c;
    }
    return out;
}

}  // namespace

const Names& names() { return portalNames; }

void reply(int socket, int status, std::string_view reason, std::string_view contentType, std::string_view body) {
    // Every reply carries the page's policy, error texts included.
    transfer::sendAll(socket, transfer::responseHead(status, reason, contentType, body.size(), true));
    // With an empty body, as in the 204 for the icon, the head is the whole reply.
    if (!body.empty()) transfer::sendAll(socket, body);
}

void textReply(int socket, int status, std::string_view reason, std::string_view body) {
    reply(socket, status, reason, transfer::kTextPlain, body);
}

void logEvent(const State& state, std::string_view message) {
    std::FILE* log = std::fopen((state.dataDir + "/branding-server.log").c_str(), "ab");
    // Logging is best effort: a log that cannot be opened drops the line and leaves the request
    // unaffected.
    if (log == nullptr) return;
    const std::string line = std::to_string(unixSeconds()) + " " + std::string(message) + "\n";
    std::fwrite(line.data(), 1, line.size(), log);
    std::fclose(log);
}

// The caller must hold the session lock, since this replaces the address, the token and the list
// of old tokens together.
void pair(State& state, int socket, std::uint32_t peer, const std::string& bearer) {
    // Asked before the code is compared, so a locked address gets the same answer for a right code
    // as for a wrong one.
    if (!state.guard.mayTry(peer)) {
        textReply(socket, 429, "Too Many Requests", "Close and reopen the portal in the app to try again.");
        return;
    }
    const std::string candidate = withoutQuotes(bearer);
    if (!transfer::constantTimeEqual(candidate, state.code)) {
        // Only what could have been the code is a guess; anything else could never pair.
        if (transfer::isPairingCode(candidate)) state.guard.wrong(peer);
        logEvent(state, "pairing rejected");
        textReply(socket, 403, "Forbidden", "Incorrect code.");
        return;
    }
    unsigned char secret[32];
    // Drawn before any session field changes, so a failure here leaves the present browser
    // connected.
    if (!desktop::randomBytes(secret, sizeof secret)) {
        textReply(socket, 500, "Internal Server Error", "Could not create session.");
        return;
    }
    state.pairedAddress = peer;
    if (!state.token.empty()) {
        // The oldest token is at the front: with eight remembered, the first is dropped to make
        // room for the one being replaced.
        if (state.replacedTokens.size() == kRememberedTokens) state.replacedTokens.erase(state.replacedTokens.begin());
        state.replacedTokens.push_back(state.token);
    }
    state.token = base::hexText(secret, sizeof secret, false);
    // Set before connected, because isConnected reads them in the opposite order and must not pair
    // a fresh true with an old time.
    state.lastSeen.exchange(unixSeconds());
    state.connected.exchange(true);
    logEvent(state, "paired PC session");
    textReply(socket, 200, "OK", state.token);
}

std::string sessionRefusal(const State& state, const std::string& bearer) {
    bool replaced = false;
    // The comparison stands left of the "||" so that it runs for every token, even after a match.
    for (const std::string& old : state.replacedTokens) replaced = transfer::constantTimeEqual(bearer, old) || replaced;
    if (replaced) {
        return "Another device connected to " + names().app + " with the code, so this page was disconnected.";
    }
    return "Connect using the code shown in " + names().app + " first.";
}

bool authorised(State& state, std::uint32_t peer, const std::string& bearer) {
    const bool fromPaired = state.connected.load() && peer != 0 && peer == state.pairedAddress;
    if (!fromPaired || !transfer::constantTimeEqual(bearer, state.token)) return false;
    // Each accepted request thus counts as a sign of life for isConnected; a refused one does not.
    state.lastSeen.exchange(unixSeconds());
    return true;
}

}  // namespace branding::portal

using branding::portal::portalNames;

BrandingConfigServer::~BrandingConfigServer() { stop(); }

bool BrandingConfigServer::start(const std::string& bindAddress, const std::string& dataDir,
                                 const std::string& assetsDir, const std::string& code, std::string& error,
                                 const std::string& appName, const std::string& singular,
                                 const std::string& plural) {
    stop();
    if (!transfer::initialize()) {
        error = "Could not initialise networking.";
        return false;
    }
    // No worker runs here (stop joined it), so the names can change under nobody's feet.
    portalNames.app = appName;
    portalNames.singular = singular;
    portalNames.plural = plural;

    State* fresh = nullptr;
    try {
        fresh = new State{};
        fresh->bindAddress = bindAddress;
        fresh->dataDir = dataDir;
        fresh->assetsDir = assetsDir;
        fresh->code = code;
    } catch (const std::bad_alloc&) {
        // If the allocation itself threw, fresh is still null and the delete does nothing;
        // otherwise it frees a State whose strings failed to copy.
        delete fresh;
        error = "Not enough memory to start the portal.";
        return false;
    }
    // Captures fresh, not the member, because the worker may serve a request before state is
    // assigned below.
    const auto serve = [fresh](transfer::Arrival& arrival) { return branding::portal::handle(*fresh, arrival); };
    const std::string headFailure =
        transfer::responseHead(400, "Bad Request", transfer::kTextPlain, branding::portal::kInvalidRequest.size(), true) +
        std::string(branding::portal::kInvalidRequest);
    switch (fresh->loop.start(bindAddress, kPort, headFailure, serve)) {
        case transfer::ServeLoop::Failure::Socket:
            error = "Could not create the local web server.";
            break;
        case transfer::ServeLoop::Failure::Listen:
            error = "Could not start the portal on port 8767.";
            break;
        case transfer::ServeLoop::Failure::Thread:
            error = "Could not start the portal service.";
            break;
        case transfer::ServeLoop::Failure::None:
            state = fresh;
            error.clear();
            return true;
    }
    delete fresh;
    return false;
}

void BrandingConfigServer::stop() {
    if (state == nullptr) return;
    // Must come before the delete, since the worker's function uses this State until the loop has
    // ended.
    state->loop.stop();
    delete state;
    state = nullptr;
}

bool BrandingConfigServer::isRunning() const { return state != nullptr && state->loop.running(); }

bool BrandingConfigServer::isConnected() const {
    if (state == nullptr || !state->connected.load()) return false;
    const std::uint64_t now = branding::portal::unixSeconds();
    const std::uint64_t seen = state->lastSeen.load();
    // The first test keeps the unsigned subtraction from wrapping after the clock is set back.
    // With seen at 100, 106 counts as connected, while 107 and 99 do not.
    return now >= seen && now - seen <= branding::portal::kRecentSeconds;
}

transfer::PairingLock BrandingConfigServer::pairingLock() const {
    return state != nullptr ? state->guard.lock() : transfer::PairingLock::None;
}

bool BrandingConfigServer::takeConfigUpdate() {
    // Reading and clearing in one step means that a save landing at the same moment is reported
    // now or at the next call, not lost.
    return state != nullptr && state->configUpdated.exchange(false, std::memory_order_acq_rel);
}
