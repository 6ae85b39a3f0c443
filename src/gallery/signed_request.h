// Every gallery request goes through one gateway: the "/pelmora" prefix, the Content-Type line and,
// for requests that change anything, a fresh challenge and an Ed25519 signature over the request.
// The core below knows nothing of App: the caller hands in the identity, the WKID and the transport.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "note/model.h"

// Same shape as desktop::request, so the program passes that and tests pass a recorder.
using GalleryTransport = std::function<bool(
    const std::string& host, const std::string& method, const std::string& path, const std::string& headers,
    const std::vector<std::uint8_t>& body, std::vector<std::uint8_t>& response, int& status, std::string& error,
    std::string* responseHeaders)>;

struct GallerySigner {
    const dulk::SigningIdentity& identity;
    const std::string& wkid;
};

using GalleryNonce = std::array<std::uint8_t, 32>;

// Signed: every "POST" except the note upload (path part exactly "/api/wickmeres") and every "DELETE".
// Methods compare case-sensitively.
bool galleryRequestIsSigned(const std::string& method, const std::string& path);

// The challenge reply less its trailing CR and LF: exactly 64 hex digits, either case.
bool parseGalleryChallenge(const std::vector<std::uint8_t>& reply, std::string& text, GalleryNonce& nonce);

// The bytes that are signed: label, method, path (without the prefix), nonce, WKID and body,
// each separated by one zero byte.
std::vector<std::uint8_t> galleryRequestMessage(const std::string& method, const std::string& path,
                                                const GalleryNonce& nonce, const std::string& wkid,
                                                const std::vector<std::uint8_t>& body);

// The text shown for a failed exchange whose transport left `error` and `status` (0 when no reply
// came): a reply's own short text with every control character turned into a blank and blanks run
// together; a markup page (a proxy's error page) or bytes that are not UTF-8 become the status and
// its reason ("Gallery returned HTTP 502: Bad Gateway").
std::string galleryFailureText(int status, const std::string& error);

// One gallery request: prefixes the path, signs when needed and hands the request to the transport.
// True for a 2xx reply; otherwise false with a text ready for the user (see galleryFailureText) and
// status 0 unless a reply came.
bool sendGalleryRequest(const GalleryTransport& transport, const std::string& host, const GallerySigner& signer,
                        const std::string& method, const std::string& path, const std::vector<std::uint8_t>& body,
                        const std::string& contentType, std::vector<std::uint8_t>& response, int& status,
                        std::string& error, std::string* responseHeaders = nullptr);
