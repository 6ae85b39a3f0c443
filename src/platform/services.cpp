/*
 * Sends the desktop:: calls through one process-wide table of function pointers. The table starts
 * as a copy of the Linux functions; replaceServices puts another in its place and hands the old
 * one back, so that a caller can restore it later. The forwarders look the table up at each call,
 * so a replacement takes effect from the next call on. They call without a null check, because
 * gaps are filled before a table is installed.
 */
#include "platform/services.h"

#include "platform/native.h"

namespace desktop {

namespace {

// Built on first use, so a call made while other statics are still being initialised finds a
// filled table. It is a separate copy, which leaves the defaults in linuxServices intact.
Services& table() {
    static Services current = linuxServices();
    return current;
}

}  // namespace

const Services& linuxServices() {
    // The entries are matched to Services by position, so their order must follow the struct.
    // dataDirectory, displayName and lanAddress share a signature, and swapping them would still
    // compile.
    static const Services defaults{
        native::dataDirectory, native::displayName, native::randomBytes, native::chooseFile,
        native::openLocation,  native::lanAddress,  native::request,     native::capturePhoto,
        native::importAudio,   native::deviceSecret, native::freeSpace, native::boundedRequest,
    };
    return defaults;
}

const Services& services() {
    return table();
}

Services replaceServices(const Services& replacement) {
    // Gaps are filled from the Linux functions, not from the table in force: a replacement that
    // sets only lanAddress gets the eleven other Linux entries, even when an earlier replacement
    // is active.
    const Services& fallback = linuxServices();
    Services next = replacement;
    if (!next.dataDirectory) next.dataDirectory = fallback.dataDirectory;
    if (!next.displayName) next.displayName = fallback.displayName;
    if (!next.randomBytes) next.randomBytes = fallback.randomBytes;
    if (!next.chooseFile) next.chooseFile = fallback.chooseFile;
    if (!next.openLocation) next.openLocation = fallback.openLocation;
    if (!next.lanAddress) next.lanAddress = fallback.lanAddress;
    if (!next.request) next.request = fallback.request;
    if (!next.capturePhoto) next.capturePhoto = fallback.capturePhoto;
    if (!next.importAudio) next.importAudio = fallback.importAudio;
    if (!next.deviceSecret) next.deviceSecret = fallback.deviceSecret;
    if (!next.freeSpace) next.freeSpace = fallback.freeSpace;
    if (!next.boundedRequest) next.boundedRequest = fallback.boundedRequest;
    // Copied before the assignment, because table() refers to the one object about to be
    // overwritten.
    Services previous = table();
    table() = next;
    return previous;
}

std::string dataDirectory() {
    return services().dataDirectory();
}

std::string displayName() {
    return services().displayName();
}

bool randomBytes(void* buffer, std::uint64_t count) {
    return services().randomBytes(buffer, count);
}

std::string chooseFile(SDL_Window* window, FileType type, const std::string& defaultName) {
    return services().chooseFile(window, type, defaultName);
}

bool openLocation(const std::string& target) {
    return services().openLocation(target);
}

std::string lanAddress() {
    return services().lanAddress();
}

bool request(const std::string& host, const std::string& method, const std::string& path,
             const std::string& headers, const std::vector<std::uint8_t>& body,
             std::vector<std::uint8_t>& response, int& status, std::string& error,
             std::string* responseHeaders) {
    return services().request(host, method, path, headers, body, response, status, error, responseHeaders);
}

bool boundedRequest(const std::string& host, const std::string& method, const std::string& path,
                    const std::string& headers, const std::vector<std::uint8_t>& body, const RequestLimits& limits,
                    std::vector<std::uint8_t>& response, int& status, std::string& error) {
    return services().boundedRequest(host, method, path, headers, body, limits, response, status, error);
}

SDL_Surface* capturePhoto(std::string& error) {
    return services().capturePhoto(error);
}

bool importAudio(const std::string& path, int maxSeconds, std::vector<std::int16_t>& samples, bool& truncated,
                 std::string& error) {
    return services().importAudio(path, maxSeconds, samples, truncated, error);
}

bool deviceSecret(const std::string& folder, base::SecretBytes& secret) {
    return services().deviceSecret(folder, secret);
}

bool freeSpace(const std::string& path, std::uint64_t& available) {
    return services().freeSpace(path, available);
}

}  // namespace desktop
