// The transfer server's field groups of App: the transfer page server as the application sees it,
// and a pending LAN server start.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "transfer/audio_upload_server.h"

// The transfer page's status line while it waits for a browser to pair.
inline constexpr const char* kEnterCodeStatus = "Enter the code on the other device.";

// Which LAN server a start request is for.
enum class ServerStartTask : std::int32_t { None = 0, SoundPage = 1, PhotoPage = 2, BrandingPortal = 3 };

struct UploadState {
    AudioUploadServer server;
    std::string address;
    std::string code;
    std::string status;
    bool photoMode = false;
    // The server run whose photo the running conversion holds; the end of the conversion reports
    // to that run only.
    std::uint64_t photoRun = 0;
};

struct ServerStartState {
    bool pending = false;
    std::atomic<bool> done{false};
    bool ok = false;
    ServerStartTask task = ServerStartTask::None;
};
