// The test gallery service of tests/peers/gallery_service.py on 127.0.0.1, and the HTTPS test target
// that points the platform's requests at it. Control calls go over the same TLS port.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/peer_process.h"
#include "support/temp_folder.h"

namespace testsupport {

class TestGalleryService {
public:
    // Starts the service and points desktop requests at its port and CA. The certificate also names
    // each of hostNames, and every host name then resolves to 127.0.0.1, so requests made under the
    // program's configured hosts reach the service with host-name checks on.
    bool start(const std::string& python, const std::string& script, std::string& error,
               const std::vector<std::string>& hostNames = {});
    // Stops the service and restores the real HTTPS target.
    void stop();
    ~TestGalleryService() { stop(); }

    long port() const { return port_; }
    std::string caFile() const { return folder_.file("ca.pem"); }
    // The host the certificate names.
    static std::string host() { return "127.0.0.1"; }

    // The reply to method and path (without query) from now on.
    bool seed(const std::string& method, const std::string& path, int status, const std::string& contentType,
              const std::string& body);
    // The next `times` requests whose wire path begins with prefix get this reply instead;
    // drop closes the connection without one.
    bool script(const std::string& prefix, int status, const std::string& body, int times = 1, bool drop = false);
    // A scripted reply that waits delaySeconds first, stops half-way (cut) or sends its body one byte
    // every trickleSeconds.
    struct Shape {
        double delaySeconds = 0;
        bool cut = false;
        double trickleSeconds = 0;
    };
    bool script(const std::string& prefix, int status, const std::string& body, const Shape& shape, int times = 1);
    // The next `times` requests whose wire path begins with prefix are served as usual (the service
    // acts on them), but the reply waits delaySeconds, then sends its body one byte every
    // trickleSeconds; with stallSeconds no reply comes at all until the client closes the
    // connection (at most that long).
    struct Pace {
        double delaySeconds = 0;
        double trickleSeconds = 0;
        double stallSeconds = 0;
    };
    bool pace(const std::string& prefix, const Pace& pace, int times = 1);
    // The gallery's content as the service's JSON ({"notes": [...], "profiles": {...}, "comments": {...}}).
    bool content(const std::string& json);
    // The note file that GET /api/wickmeres/<id>/file answers with.
    bool file(const std::string& id, const std::vector<std::uint8_t>& bytes);
    // A demo gallery of `notes` notes with drawn previews, avatars and comments; ownFingerprint, when
    // given, is the first creator.
    bool demo(int notes, const std::string& ownFingerprint = "");
    // The release query's reply: a release with this tag and these asset names, or a raw body.
    bool release(const std::string& tag, const std::vector<std::string>& assets);
    bool releaseRaw(int status, const std::string& body);
    // Every request so far, as the service's JSON text.
    std::string log();
    // Forgets the log, the seeds and the scripts.
    bool clear();

private:
    bool control(const std::string& method, const std::string& route, const std::string& json, std::string& reply);

    TempFolder folder_;
    PeerProcess process_;
    long port_ = 0;
};

// A JSON string literal for text (quotes, backslash and control bytes escaped).
std::string jsonString(const std::string& text);

}  // namespace testsupport
