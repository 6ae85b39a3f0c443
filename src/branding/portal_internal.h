// What the portal's server, routes and page share inside the branding module: the private state
// of a running portal, the portal names, replies, the event log and the session checks.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "branding/branding_files.h"
#include "branding/portal_server.h"
#include "transfer/pairing_guard.h"
#include "transfer/serve_loop.h"

struct BrandingConfigServer::State {
    std::atomic<bool> connected{false};      // set by the first pairing, never cleared
    std::atomic<bool> configUpdated{false};  // raised after a save's files are complete
    std::atomic<std::uint64_t> lastSeen{0};  // Unix seconds of the last pairing or authorised request
    std::string bindAddress;
    std::string dataDir;
    std::string assetsDir;
    std::string code;
    // Several workers serve at once. Pairing and the session check take this lock for as long as
    // they need the fields below, never while a body arrives.
    std::mutex session;
    std::string token;               // 64 lower-case hexadecimal characters once paired
    std::uint32_t pairedAddress = 0;  // 0 never matches a peer
    transfer::PairingGuard guard;
    // The routes take this one only to write (and read back) their files and raise the flag.
    std::mutex files;
    // The tokens of this run that later pairings replaced, newest last (a few): a page that still
    // sends one is told that another device took the session over.
    std::vector<std::string> replacedTokens;
    transfer::ServeLoop loop;  // the listener and the threads; last, so that it stops first
};

namespace branding::portal {

using State = BrandingConfigServer::State;

// The names the last start was given; they fill the page and stand in for missing lines of
// "branding.ini". Written only by start while no worker runs.
const Names& names();

void reply(int socket, int status, std::string_view reason, std::string_view contentType, std::string_view body);
void textReply(int socket, int status, std::string_view reason, std::string_view body);

// Appends "<unix seconds> <message>" to the event log; best effort.
void logEvent(const State& state, std::string_view message);

// POST /api/connect with the request's bearer value; the caller holds the session lock.
void pair(State& state, int socket, std::uint32_t peer, const std::string& bearer);
// Paired, from the paired address, with the current token; refreshes lastSeen when it passes.
// The caller holds the session lock.
bool authorised(State& state, std::uint32_t peer, const std::string& bearer);
// The 403 text for a request that did not pass: whether another device took its session over, or
// it has none. The caller holds the session lock.
std::string sessionRefusal(const State& state, const std::string& bearer);

// The reply to a request the portal cannot read.
inline constexpr std::string_view kInvalidRequest = "Invalid request.";

// Serves one connection whose head has arrived: reads the body where the route takes one and
// sends exactly one reply.
transfer::ServeLoop::After handle(State& state, transfer::Arrival& arrival);

}  // namespace branding::portal
