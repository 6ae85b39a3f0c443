#include "gallery/signed_request.h"

#include <cstring>
#include <new>
#include <string_view>

#include <sodium.h>

#include "app/app.h"
#include "base/text.h"
#include "gallery/encoding.h"
#include "gallery/hosts.h"
#include "note/labels.h"
#include "note/signing.h"
#include "platform/desktop.h"

namespace {

constexpr char kPathPrefix[] = "/pelmora";
constexpr char kUploadPath[] = "/api/wickmeres";
constexpr char kChallengePath[] = "/api/auth/challenge";
constexpr char kInvalidChallenge[] = "Gallery returned an invalid authentication challenge";

// The path is signed as given and sent as given; refusing anything a transport might re-encode
// (blanks, controls, bytes above ASCII) or cut off ("#") keeps the two the same bytes.
bool sendablePath(const std::string& path) {
    for (const char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c >= 0x7F || c == '#') return false;
    }
    return true;
}

// Fetches a challenge, signs the request and returns the five authentication header lines.
bool authenticationHeaders(const GalleryTransport& transport, const std::string& host, const GallerySigner& signer,
                           const std::string& method, const std::string& path, const std::vector<std::uint8_t>& body,
                           std::string& headers, std::string& error) {
    std::vector<std::uint8_t> reply;
    int challengeStatus = 0;
    std::string challengeError;
    if (!sendGalleryRequest(transport, host, signer, "GET", kChallengePath, {}, "text/plain", reply, challengeStatus,
                            challengeError)) {
        error = "Gallery authentication challenge failed: " + challengeError;
        return false;
    }
    std::string challenge;
    GalleryNonce nonce{};
    if (!parseGalleryChallenge(reply, challenge, nonce)) {
        error = kInvalidChallenge;
        return false;
    }

    std::vector<std::uint8_t> message = galleryRequestMessage(method, path, nonce, signer.wkid, body);
    dulk::Signature signature{};
    std::string signError;
    const bool signedOk = dulk::signMessage(signer.identity, message.data(), message.size(), signature, signError);
    sodium_memzero(message.data(), message.size());
    if (!signedOk) {
        error = "Could not authenticate Gallery action: " + signError;
        return false;
    }

    headers = "X-WKNX-Nonce: " + challenge + "\r\n";
    headers += "X-WKNX-WKID: " + signer.wkid + "\r\n";
    headers += "X-WKNX-Key: " + hexEncode(signer.identity.publicIdentity.publicKey) + "\r\n";
    headers += "X-WKNX-Device: " + hexEncode(signer.identity.publicIdentity.deviceTag) + "\r\n";
    headers += "X-WKNX-Signature: " + hexEncode(signature) + "\r\n";
    return true;
}

}  // namespace

bool galleryRequestIsSigned(const std::string& method, const std::string& path) {
    if (method == "DELETE") return true;
    if (method != "POST") return false;
    return path.substr(0, path.find('?')) != kUploadPath;
}

bool parseGalleryChallenge(const std::vector<std::uint8_t>& reply, std::string& text, GalleryNonce& nonce) {
    std::size_t length = reply.size();
    while (length > 0 && (reply[length - 1] == '\r' || reply[length - 1] == '\n')) --length;
    if (length != nonce.size() * 2) return false;
    GalleryNonce decoded{};
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        const int high = base::hexValue(static_cast<char>(reply[2 * i]));
        const int low = base::hexValue(static_cast<char>(reply[2 * i + 1]));
        if (high < 0 || low < 0) return false;
        decoded[i] = static_cast<std::uint8_t>((high << 4) | low);
    }
    text.assign(reply.begin(), reply.begin() + static_cast<std::ptrdiff_t>(length));
    nonce = decoded;
    return true;
}

std::vector<std::uint8_t> galleryRequestMessage(const std::string& method, const std::string& path,
                                                const GalleryNonce& nonce, const std::string& wkid,
                                                const std::vector<std::uint8_t>& body) {
    const std::string_view label = dulk::kGalleryRequestLabel;
    // The zero bytes between the fields come from the zero-filled buffer.
    std::vector<std::uint8_t> message(label.size() + method.size() + path.size() + nonce.size() + wkid.size() +
                                      body.size() + 5, 0);
    std::uint8_t* out = message.data();
    const auto put = [&out](const void* data, std::size_t size, std::size_t separators) {
        if (size > 0) std::memcpy(out, data, size);
        out += size + separators;
    };
    put(label.data(), label.size(), 1);
    put(method.data(), method.size(), 1);
    put(path.data(), path.size(), 1);
    put(nonce.data(), nonce.size(), 1);
    put(wkid.data(), wkid.size(), 1);
    put(body.data(), body.size(), 0);
    return message;
}

bool sendGalleryRequest(const GalleryTransport& transport, const std::string& host, const GallerySigner& signer,
                        const std::string& method, const std::string& path, const std::vector<std::uint8_t>& body,
                        const std::string& contentType, std::vector<std::uint8_t>& response, int& status,
                        std::string& error, std::string* responseHeaders) {
    response.clear();
    status = 0;
    if (responseHeaders != nullptr) responseHeaders->clear();
    if (!sendablePath(path)) {
        error = "Invalid Gallery request.";
        return false;
    }
    try {
        std::string authentication;
        if (galleryRequestIsSigned(method, path) &&
            !authenticationHeaders(transport, host, signer, method, path, body, authentication, error)) {
            return false;
        }
        const std::string headers = "Content-Type: " + contentType + "\r\n" + authentication;
        return transport(host, method, kPathPrefix + path, headers, body, response, status, error, responseHeaders);
    } catch (const std::bad_alloc&) {
        response.clear();
        status = 0;
        error = "Could not prepare the Gallery request";
        return false;
    }
}

bool App::galleryRequest(const std::string& method, const std::string& path, const std::vector<std::uint8_t>& body,
                         const std::string& contentType, std::vector<std::uint8_t>& response, int& status,
                         std::string& error, std::string* responseHeaders) const {
    return sendGalleryRequest(desktop::request, galleryHost(), {user.identity, user.wkid}, method, path, body,
                              contentType, response, status, error, responseHeaders);
}
