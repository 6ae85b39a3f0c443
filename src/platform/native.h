// The Linux functions behind the seam, and the pure decisions they make, for the table and the tests.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop.h"

namespace desktop::native {

// --- folders, account, random bytes, text
std::string dataDirectory();
std::string displayName();
bool randomBytes(void* buffer, std::uint64_t count);
bool freeSpace(const std::string& path, std::uint64_t& available);
// The data folder's path from the XDG variable, $HOME and the passwd home, in that order of
// preference (the XDG one only when absolute); empty when none is usable.
std::string dataDirectoryPath(const char* xdgDataHome, const char* home, const char* passwdHome);
// Creates folder and its missing parents with mode 0700; true when it exists as a folder afterwards.
bool makeFolders(const std::string& folder);

// --- dialogs and opening locations
std::string chooseFile(SDL_Window* window, FileType type, const std::string& defaultName);
bool openLocation(const std::string& target);
// The zenity argument vector (program name first) for an Open (empty name) or Save dialog;
// attachTo is the X11 window to attach the dialog to, or 0.
std::vector<std::string> zenityArguments(FileType type, const std::string& defaultName, unsigned long attachTo);
// The Save dialog's answer with the type's default extension added when the name lacks it.
std::string withDefaultExtension(const std::string& path, FileType type);

// --- LAN address
struct Adapter {
    unsigned index = 0;
    bool up = false;
    bool loopback = false;
    std::vector<std::uint32_t> addresses;  // IPv4, host byte order, in listed order
};
// The first private address of the best-route adapter, else the first private address met.
std::string chooseLanAddress(const std::vector<Adapter>& adapters, unsigned bestIndex);
std::string lanAddress();

// --- HTTPS
bool request(const std::string& host, const std::string& method, const std::string& path,
             const std::string& headers, const std::vector<std::uint8_t>& body,
             std::vector<std::uint8_t>& response, int& status, std::string& error,
             std::string* responseHeaders);
bool initializeHttps();
bool boundedRequest(const std::string& host, const std::string& method, const std::string& path,
                    const std::string& headers, const std::vector<std::uint8_t>& body, const RequestLimits& limits,
                    std::vector<std::uint8_t>& response, int& status, std::string& error);
// Where tests point requests instead of port 443 with the system's CA store. The program never sets it.
struct HttpsTestTarget {
    long port = 443;
    std::string caFile;
    // When set (a 127.x.y.z address only), every host name resolves to it, so requests made under
    // the configured host names reach a loopback service; certificate and host-name checks stay on.
    std::string resolveTo;
    long connectMs = 16000;
    long sendIdleMs = 10000;
    long receiveIdleMs = 12000;
};
// Pass null to go back to the real target.
void setHttpsTestTarget(const HttpsTestTarget* target);
// True while a test target sends every host to a loopback address.
bool httpsTestTargetIsLoopback();

// --- webcam
SDL_Surface* capturePhoto(std::string& error);
// Capture from the given device nodes, tried in order.
SDL_Surface* capturePhotoFrom(const std::vector<std::string>& devices, std::string& error);
// Copies an RGB24 picture into RGBA bytes (alpha 255), top row first. stride is the signed step
// between rows; negative means the rows are stored bottom-up. False on a size outside 1 to 4096,
// a stride shorter than a row, or a buffer too small for the picture.
bool convertRgb24(const std::uint8_t* data, std::size_t length, int width, int height, long stride,
                  std::vector<std::uint8_t>& rgba);

// --- sound decoding
// The first audio stream of a regular file (WAV, MP3, M4A, ADTS AAC, WMA, Ogg Vorbis or Opus, FLAC)
// as interleaved 16-bit stereo at 48 kHz, cut at maxSeconds; only that file is read.
bool importAudio(const std::string& path, int maxSeconds, std::vector<std::int16_t>& samples, bool& truncated,
                 std::string& error);
// The same decoding over a sound file's bytes held in memory.
bool importAudioBytes(const std::uint8_t* bytes, std::size_t size, int maxSeconds, std::vector<std::int16_t>& samples,
                      bool& truncated, std::string& error);

// --- device secret
bool deviceSecret(const std::string& folder, base::SecretBytes& secret);
// The machine id text (first of /etc/machine-id and /var/lib/dbus/machine-id), empty when neither reads.
std::string machineId();
// The sealing key of the secret file: bound to the machine id and the user id.
std::array<std::uint8_t, 32> deviceSealKey(std::string_view machineId, unsigned userId);
// The secret file's content: a fresh nonce followed by the secret box of plain under key.
bool sealDeviceBlob(const std::array<std::uint8_t, 32>& key, std::span<const std::uint8_t> plain,
                    std::vector<std::uint8_t>& blob);

}  // namespace desktop::native
