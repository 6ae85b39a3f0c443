// The operating-system seam besides SDL: data folder, account name, secure random bytes, file
// dialogs, opening locations, the LAN address, HTTPS, webcam capture, sound decoding and the
// device secret. Every call dispatches through the replaceable table of services.h.
// Nothing here shows or logs anything: failures are empty results or false.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/secret_memory.h"

struct SDL_Window;
struct SDL_Surface;

namespace desktop {

enum class FileType { Note = 0, Image = 1, Audio = 2, Branding = 3, Mp4 = 4, Png = 5 };

// The per-user data folder ".../Tamberlino Studio", created (mode 0700) when missing; empty on failure.
std::string dataDirectory();
// The signed-in account's name; empty when it cannot be read.
std::string displayName();
// Fills count bytes from the system's secure generator. False (buffer untouched) above 4,294,967,295.
bool randomBytes(void* buffer, std::uint64_t count);
// Modal file dialog: Open when defaultName is empty, else Save with that name. Empty on cancel or failure.
std::string chooseFile(SDL_Window* window, FileType type, const std::string& defaultName);
// Opens a folder, file or web address with the desktop's default handler.
bool openLocation(const std::string& target);
// Dotted IPv4 text of this machine's private LAN address; empty when there is none.
std::string lanAddress();

// One synchronous HTTPS request to host:443. True only for a 2xx status with the whole body read.
bool request(const std::string& host, const std::string& method, const std::string& path,
             const std::string& headers, const std::vector<std::uint8_t>& body,
             std::vector<std::uint8_t>& response, int& status, std::string& error,
             std::string* responseHeaders = nullptr);

// Tighter bounds for one request than the platform's own (65 MiB each way, connect and idle limits).
struct RequestLimits {
    std::size_t maxResponse = 68157440;
    long totalMs = 0;  // the whole exchange; 0 for no overall deadline
    // Raised by another thread to end the transfer within about a second.
    const std::atomic<bool>* cancel = nullptr;
    // The service the failure texts name ("Gallery", "release service").
    const char* service = "Gallery";
};
// request with those bounds; a reply over maxResponse fails with "<service> response is too large.".
// A service that cannot be reached, a time-out and a cancel each have a failure text of their own.
bool boundedRequest(const std::string& host, const std::string& method, const std::string& path,
                    const std::string& headers, const std::vector<std::uint8_t>& body, const RequestLimits& limits,
                    std::vector<std::uint8_t>& response, int& status, std::string& error);
// Starts the HTTPS library; called once at start-up before any thread exists (later calls return
// the first result). Each request still uses a handle of its own, so threads may request at once.
bool initializeHttps();

// One still picture from the first webcam that delivers one: an ABGR8888 surface owned by the caller.
SDL_Surface* capturePhoto(std::string& error);

// Decodes a sound file into interleaved 16-bit stereo at 48 kHz, at most maxSeconds long.
bool importAudio(const std::string& path, int maxSeconds, std::vector<std::int16_t>& samples, bool& truncated,
                 std::string& error);

// The 32-byte secret of this machine and account, kept sealed in folder/"windows-device.dat".
bool deviceSecret(const std::string& folder, base::SecretBytes& secret);

// Bytes an unprivileged user may still write on the file system that holds path.
bool freeSpace(const std::string& path, std::uint64_t& available);

}  // namespace desktop

namespace transfer {

// Once-per-process socket set-up shared by the LAN servers and the LAN address lookup.
bool initialize();

}  // namespace transfer
