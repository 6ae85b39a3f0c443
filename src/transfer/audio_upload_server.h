#pragma once
// The transfer server: a small HTTP server on the LAN through which a phone or another computer
// sends a sound or a processed photo into the open note. One listening socket on TCP port 8766,
// one client at a time on a thread of its own, a six-digit pairing code and then a session token
// from the one browser address that paired.

#include <cstdint>
#include <string>

#include "transfer/pairing_guard.h"

// What GET /api/status reports about the last stored upload.
enum class UploadStatus : std::int32_t { Idle = 0, Processing = 1, Imported = 2, Rejected = 3 };

class AudioUploadServer {
public:
    static constexpr std::uint16_t kPort = 8766;

    AudioUploadServer() = default;
    ~AudioUploadServer();
    AudioUploadServer(const AudioUploadServer&) = delete;
    AudioUploadServer& operator=(const AudioUploadServer&) = delete;

    // Starts a new run (stopping any earlier one) on bindAddress:8766, storing uploads in uploadDir
    // and serving the font from assetsDir. code is "ddd-ddd". photoMode serves the photo page and
    // opens the photo route; noteName and appName fill the pages and appName the replies. False with
    // a message in error on failure.
    bool start(const std::string& bindAddress, const std::string& uploadDir, const std::string& assetsDir,
               const std::string& code, std::string& error, bool photoMode, const std::string& noteName,
               const std::string& appName = "Tamberlino Studio");
    void stop();

    bool isRunning() const;
    bool isConnected() const;
    // Whether wrong codes have locked pairing for some addresses or for everyone; only a new start
    // (a new code) unlocks it.
    transfer::PairingLock pairingLock() const;
    // An upload's body is arriving.
    bool isReceiving() const;
    // A number that no other run of this process shares; 0 while stopped. Lets the app tell an
    // upload it took from one run apart from the uploads of a later one.
    std::uint64_t runNumber() const;

    // slot receives the waiting upload (0-3 a sound track, 4 the photo, -1 none); true when one
    // waits. It keeps waiting until finishCompletedUpload.
    bool takeCompletedUpload(int& slot);
    void finishCompletedUpload(bool ok);

    struct ServerState;

private:
    ServerState* state = nullptr;
};
