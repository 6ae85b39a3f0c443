// A running portal on a random loopback address with a fresh data folder, and a raw client for it.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "branding/portal_server.h"
#include "support/loopback_client.h"
#include "support/temp_folder.h"

namespace portaltest {

constexpr const char* kCode = "482-915";

inline std::string bearer(const std::string& value) { return "Authorization: Bearer " + value + "\r\n"; }

inline std::string fileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream out;
    out << file.rdbuf();
    return out.str();
}

class Portal : public testing::Test {
protected:
    testsupport::TempFolder data;
    std::string address = loopback::randomAddress();
    std::string assets = ASSET_SOURCE_DIR;
    BrandingConfigServer server;

    void SetUp() override { ASSERT_TRUE(startPortal("Tamberlino Studio", "Tamberlino", "Tamberlinos")); }

    // One request as a browser would write it, with the portal's own Host; Content-Length is
    // added when there is a body.
    std::string request(const std::string& method, const std::string& path, const std::string& headers = "",
                        const std::string& body = "") const {
        std::string text = method + " " + path + " HTTP/1.1\r\nHost: " + hostHeader() + "\r\n" + headers;
        if (!body.empty()) text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
        return text + "\r\n" + body;
    }

    std::string hostHeader() const { return address + ":" + std::to_string(BrandingConfigServer::kPort); }

    bool startPortal(const std::string& app, const std::string& singular, const std::string& plural) {
        std::string error;
        const bool ok = server.start(address, data.path().string(), assets, kCode, error, app, singular, plural);
        if (!ok) ADD_FAILURE() << error;
        return ok;
    }

    std::string send(const std::string& text, const std::string& from = "") {
        return loopback::exchange(address, BrandingConfigServer::kPort, text, from);
    }

    // Pairs from the given source address and returns the token (empty on failure).
    std::string pair(const std::string& from = "") {
        const std::string reply = send(request("POST", "/api/connect", bearer(kCode)), from);
        return loopback::statusOf(reply) == "HTTP/1.1 200 OK" ? loopback::bodyOf(reply) : std::string();
    }

    std::string authorisedSend(const std::string& token, const std::string& method, const std::string& path,
                               const std::string& body = "", const std::string& headers = "") {
        return send(request(method, path, bearer(token) + headers, body));
    }

    std::string dataFile(const std::string& name) const { return data.file(name); }
};

}  // namespace portaltest
