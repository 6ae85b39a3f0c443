// The platform seam: every desktop:: call goes through this table. The program keeps the Linux
// defaults; tests swap in their own functions to record calls and script replies.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/desktop.h"

namespace desktop {

struct Services {
    std::string (*dataDirectory)();
    std::string (*displayName)();
    bool (*randomBytes)(void* buffer, std::uint64_t count);
    std::string (*chooseFile)(SDL_Window* window, FileType type, const std::string& defaultName);
    bool (*openLocation)(const std::string& target);
    std::string (*lanAddress)();
    bool (*request)(const std::string& host, const std::string& method, const std::string& path,
                    const std::string& headers, const std::vector<std::uint8_t>& body,
                    std::vector<std::uint8_t>& response, int& status, std::string& error,
                    std::string* responseHeaders);
    SDL_Surface* (*capturePhoto)(std::string& error);
    bool (*importAudio)(const std::string& path, int maxSeconds, std::vector<std::int16_t>& samples,
                        bool& truncated, std::string& error);
    bool (*deviceSecret)(const std::string& folder, base::SecretBytes& secret);
    bool (*freeSpace)(const std::string& path, std::uint64_t& available);
    bool (*boundedRequest)(const std::string& host, const std::string& method, const std::string& path,
                           const std::string& headers, const std::vector<std::uint8_t>& body,
                           const RequestLimits& limits, std::vector<std::uint8_t>& response, int& status,
                           std::string& error);
};

// The Linux implementations.
const Services& linuxServices();

// The table in force. Replace it only while no other thread is inside a desktop:: call.
const Services& services();
// Installs a table and returns the one it replaces. A null entry falls back to the Linux function.
Services replaceServices(const Services& table);

// Restores the previous table when it goes out of scope.
class ScopedServices {
public:
    explicit ScopedServices(const Services& table) : previous_(replaceServices(table)) {}
    ~ScopedServices() { replaceServices(previous_); }
    ScopedServices(const ScopedServices&) = delete;
    ScopedServices& operator=(const ScopedServices&) = delete;

private:
    Services previous_;
};

}  // namespace desktop
