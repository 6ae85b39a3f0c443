// The test gallery service of tests/peers/gallery_service.py on 127.0.0.1, and the HTTPS test target
// that points the platform's requests at it. Control calls go over the same TLS port.
#pragma once

#include <string>

#include "support/peer_process.h"
#include "support/temp_folder.h"

namespace testsupport {

class TestGalleryService {
public:
    // Starts the service and points desktop requests at its port and CA.
    bool start(const std::string& python, const std::string& script, std::string& error);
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
