// The branding portal: a small HTTP server on the LAN through which a browser on another device
// changes the application's names, title logo and loading animation, or exchanges a branding
// bundle. One listening socket on TCP port 8767, one connection at a time on a worker thread, a
// six-digit pairing code and a new session token at each pairing. The server never touches App:
// it writes files in the data folder and raises a flag that the application takes.
#pragma once

#include <cstdint>
#include <string>

#include "transfer/pairing_guard.h"

class BrandingConfigServer {
public:
    static constexpr std::uint16_t kPort = 8767;

    BrandingConfigServer() = default;
    ~BrandingConfigServer();
    BrandingConfigServer(const BrandingConfigServer&) = delete;
    BrandingConfigServer& operator=(const BrandingConfigServer&) = delete;

    // Starts a new portal on bindAddress:8767 (stopping any that runs). dataDir receives the files,
    // assetsDir holds the page font and the built-in logo, code is the pairing code "ddd-ddd", and
    // the three names fill the page and stand in for a missing "branding.ini". False with the
    // message in error, and the server stopped, on failure.
    bool start(const std::string& bindAddress, const std::string& dataDir, const std::string& assetsDir,
               const std::string& code, std::string& error, const std::string& appName,
               const std::string& singular, const std::string& plural);
    // Ends the portal and forgets its pairing; a no-op when stopped.
    void stop();

    bool isRunning() const;
    // Paired, and the paired browser was heard from within the last 6 seconds.
    bool isConnected() const;
    // Whether wrong codes have locked pairing for some addresses or for everyone; only a new start
    // (a new code) unlocks it. A paired browser keeps its session either way.
    transfer::PairingLock pairingLock() const;
    // True once after one or more saves or imports since the last call.
    bool takeConfigUpdate();

    struct State;

private:
    State* state = nullptr;
};
