/*
 * Starts the gallery service as a separate process, points the platform's HTTPS requests at it and
 * steers it with JSON sent to its control routes. start has to succeed before the other calls: it
 * learns the port and installs the test target, and stop takes both back. The remaining methods
 * put together a small JSON object by hand and hand it to control, which makes the one kind of
 * request they share. Free text goes through jsonString on the way, except in content, which takes
 * finished JSON.
 */
#include "support/gallery_service.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/native.h"

namespace testsupport {

// The test target is installed last, once the port is known to be usable, so neither failure path
// installs it.
bool TestGalleryService::start(const std::string& python, const std::string& script, std::string& error,
                               const std::vector<std::string>& hostNames) {
    // libcurl would honour a proxy from the environment; the service is on loopback.
    for (const char* proxy : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) unsetenv(proxy);
    std::string line;
    std::vector<std::string> command = {python, script, "--dir", folder_.path().string(), "--lifetime", "300",
                                        "--stdin-lifeline"};
    // Each name becomes its own --name pair, so two hosts add four arguments.
    for (const std::string& name : hostNames) {
        command.push_back("--name");
        command.push_back(name);
    }
    if (!process_.start(command, line, error)) return false;
    // atol gives 0 for text that does not start with a number, so an unexpected line fails the
    // range check below just as 70000 does.
    port_ = std::atol(line.c_str());
    if (port_ <= 0 || port_ > 65535) {
        // The process has already been started here, so it must be ended before failure is
        // returned.
        stop();
        error = "the service reported no port";
        return false;
    }
    desktop::native::HttpsTestTarget target;
    target.port = port_;
    target.caFile = caFile();
    target.resolveTo = "127.0.0.1";
    desktop::native::setHttpsTestTarget(&target);
    return true;
}

void TestGalleryService::stop() {
    // Lets stop be called again without effect, as when the destructor follows an explicit call.
    if (!process_.running()) return;
    // The target is withdrawn before the process ends, so later requests are not sent to a service
    // that is going away.
    desktop::native::setHttpsTestTarget(nullptr);
    process_.stop();
    port_ = 0;
}

// Puts route under /_control/ and sends json as the body, even when it is empty. Whatever arrived
// is copied into reply on failure too. The HTTP status stays in here: the result is what request
// itself returned.
bool TestGalleryService::control(const std::string& method, const std::string& route, const std::string& json,
                                 std::string& reply) {
    std::vector<std::uint8_t> response;
    int status = 0;
    std::string error;
    const bool ok = desktop::native::request(host(), method, "/_control/" + route, "Content-Type: application/json\r\n",
                                             std::vector<std::uint8_t>(json.begin(), json.end()), response, status,
                                             error, nullptr);
    reply.assign(response.begin(), response.end());
    return ok;
}

bool TestGalleryService::seed(const std::string& method, const std::string& path, int status,
                              const std::string& contentType, const std::string& body) {
    std::string reply;
    // The body travels as a string inside the JSON object, so a body that is JSON itself gets its
    // quotes escaped: {"a":1} is sent as "{\"a\":1}".
    return control("POST", "seed",
                   "{\"method\":" + jsonString(method) + ",\"path\":" + jsonString(path) +
                       ",\"status\":" + std::to_string(status) + ",\"content_type\":" + jsonString(contentType) +
                       ",\"body\":" + jsonString(body) + "}",
                   reply);
}

bool TestGalleryService::script(const std::string& prefix, int status, const std::string& body, int times,
                                bool drop) {
    std::string reply;
    return control("POST", "script",
                   "{\"prefix\":" + jsonString(prefix) + ",\"status\":" + std::to_string(status) +
                       ",\"body\":" + jsonString(body) + ",\"times\":" + std::to_string(times) +
                       ",\"drop\":" + (drop ? "true" : "false") + "}",
                   reply);
}

bool TestGalleryService::script(const std::string& prefix, int status, const std::string& body, const Shape& shape,
                                int times) {
    std::string reply;
    // std::to_string writes a double with six decimals: a delay of 0.25 is sent as 0.250000, and
    // one below half a microsecond becomes zero.
    return control("POST", "script",
                   "{\"prefix\":" + jsonString(prefix) + ",\"status\":" + std::to_string(status) +
                       ",\"body\":" + jsonString(body) + ",\"times\":" + std::to_string(times) +
                       ",\"delay\":" + std::to_string(shape.delaySeconds) +
                       ",\"cut\":" + (shape.cut ? "true" : "false") +
                       ",\"trickle\":" + std::to_string(shape.trickleSeconds) + "}",
                   reply);
}

// Sends no status or body, unlike script, because the service still makes its own reply and just
// the timing is set here.
bool TestGalleryService::pace(const std::string& prefix, const Pace& pace, int times) {
    std::string reply;
    return control("POST", "pace",
                   "{\"prefix\":" + jsonString(prefix) + ",\"times\":" + std::to_string(times) +
                       ",\"delay\":" + std::to_string(pace.delaySeconds) +
                       ",\"trickle\":" + std::to_string(pace.trickleSeconds) +
                       ",\"stall\":" + std::to_string(pace.stallSeconds) + "}",
                   reply);
}

bool TestGalleryService::content(const std::string& json) {
    std::string reply;
    return control("POST", "gallery", json, reply);
}

bool TestGalleryService::file(const std::string& id, const std::vector<std::uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const std::uint8_t b : bytes) {
        // High half first, then low: 0xA7 gives a, then 7. Hex digits need no escaping, so the
        // text goes between plain quotes below.
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    std::string reply;
    return control("POST", "file", "{\"id\":" + jsonString(id) + ",\"hex\":\"" + hex + "\"}", reply);
}

bool TestGalleryService::demo(int notes, const std::string& ownFingerprint) {
    std::string reply;
    // The object stays open until the last line adds the brace, so that own can be left out: three
    // notes without a fingerprint give {"notes":3}.
    std::string json = "{\"notes\":" + std::to_string(notes);
    if (!ownFingerprint.empty()) json += ",\"own\":" + jsonString(ownFingerprint);
    return control("POST", "demo", json + "}", reply);
}

bool TestGalleryService::release(const std::string& tag, const std::vector<std::string>& assets) {
    std::string list;
    // Even an empty name adds its two quotes, so list is empty just before the first name and
    // commas fall between names only. No assets give [].
    for (const std::string& name : assets) list += (list.empty() ? "" : ",") + jsonString(name);
    std::string reply;
    return control("POST", "release", "{\"tag\":" + jsonString(tag) + ",\"assets\":[" + list + "]}", reply);
}

// Uses the same route as release, with status and raw in place of tag and assets. The body is sent
// as a quoted string, so it need not be valid JSON.
bool TestGalleryService::releaseRaw(int status, const std::string& body) {
    std::string reply;
    return control("POST", "release",
                   "{\"status\":" + std::to_string(status) + ",\"raw\":" + jsonString(body) + "}", reply);
}

std::string TestGalleryService::log() {
    std::string reply;
    return control("GET", "log", "", reply) ? reply : std::string();
}

bool TestGalleryService::clear() {
    std::string reply;
    return control("POST", "clear", "", reply);
}

std::string jsonString(const std::string& text) {
    std::string quoted = "\"";
    for (const char ch : text) {
        // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and pass for a control
        // byte below; as unsigned it is copied unchanged.
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += ch;
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            quoted += escaped;
        } else {
            quoted += ch;
        }
    }
    return quoted + "\"";
}

}  // namespace testsupport
