/*
 * Sends gallery requests through a transport given by the caller and signs those that change
 * something, apart from the upload. For a signed request sendGalleryRequest first fetches a
 * challenge by calling itself, then signs the challenge with the method, path, wkid and body and
 * sends the result as headers. Method, path and body must be the same in the signature and in the
 * request. App::galleryRequest supplies the network transport and one time limit for both
 * exchanges. Failure texts pass through galleryFailureText, which makes them a single line fit to
 * show.
 */
#include "gallery/signed_request.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <string_view>

#include <sodium.h>

#include "app/app.h"
#include "base/text.h"
#include "base/utf8.h"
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
    // The nested call ends after one level because a GET is not signed; were this path signed, it
    // would ask for challenges without end. It has its own reply and status, so the outer ones
    // stay empty until the real request.
    if (!sendGalleryRequest(transport, host, signer, "GET", kChallengePath, {}, "text/plain", reply, challengeStatus,
                            challengeError)) {
        // Without any reply the gallery was not reached: that is no authentication failure.
        error = challengeStatus == 0 ? challengeError : "Gallery authentication challenge failed: " + challengeError;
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
    // Wiped before the result is looked at, so that both outcomes clear the copy of the body.
    // sodium_memzero is used because a compiler may drop a plain memset on memory about to be
    // freed.
    sodium_memzero(message.data(), message.size());
    if (!signedOk) {
        error = "Could not authenticate Gallery action: " + signError;
        return false;
    }

    // The header carries the challenge as the text received, while the signature covers the bytes
    // decoded from it.
    headers = "X-WKNX-Nonce: " + challenge + "\r\n";
    headers += "X-WKNX-WKID: " + signer.wkid + "\r\n";
    headers += "X-WKNX-Key: " + hexEncode(signer.identity.publicIdentity.publicKey) + "\r\n";
    headers += "X-WKNX-Device: " + hexEncode(signer.identity.publicIdentity.deviceTag) + "\r\n";
    headers += "X-WKNX-Signature: " + hexEncode(signature) + "\r\n";
    return true;
}

const char* reasonPhrase(int status) {
    switch (status) {
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 408: return "Request Timeout";
    case 413: return "Payload Too Large";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    // statusText then gives the bare number: 404 reads "Gallery returned HTTP 404: Not Found", 418
    // only "Gallery returned HTTP 418".
    default: return nullptr;
    }
}

std::string statusText(int status) {
    const char* reason = reasonPhrase(status);
    return "Gallery returned HTTP " + std::to_string(status) + (reason != nullptr ? std::string(": ") + reason : "");
}

bool isControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

}  // namespace

// Makes one showable line from a transport error or an excerpt of a reply. Up to three bytes are
// cut from the end, the most that a broken four-byte character can leave. Text that is markup or
// still not UTF-8 gives way to the status line, provided there is a status.
std::string galleryFailureText(int status, const std::string& error) {
    std::string_view text = error;
    // The reply's excerpt may end inside a character.
    for (int cut = 0; cut < 3 && !text.empty() && !base::validUtf8(text); ++cut) text.remove_suffix(1);
    std::size_t start = 0;
    while (start < text.size() && (base::isAsciiSpace(text[start]))) ++start;
    // An HTML or XML page is of no use as a message, with or without a byte order mark in front.
    const bool markup = text.substr(start).starts_with("<") || text.substr(start).starts_with("\xEF\xBB\xBF<");
    if (status != 0 && (markup || !base::validUtf8(text))) return statusText(status);
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = start; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // C1 controls arrive as C2 80 to C2 9F.
        const bool c1 = c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        if (isControl(c) || c1 || c == ' ') {
            // Skips the second byte of the C1 control too; left alone it would make the result
            // invalid UTF-8.
            if (c1) ++i;
            // A run of blanks and controls becomes one space, and none is put at the start:
            // "Too\r\n  many" turns into "Too many".
            if (!shown.empty() && shown.back() != ' ') shown.push_back(' ');
            continue;
        }
        shown.push_back(text[i]);
    }
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    if (shown.empty()) return status != 0 ? statusText(status) : "Could not complete the Gallery request.";
    return shown;
}

bool galleryRequestIsSigned(const std::string& method, const std::string& path) {
    if (method == "DELETE") return true;
    if (method != "POST") return false;
    // The query is cut off before the comparison, so an upload with parameters is still the one
    // unsigned POST. Without a "?" find gives npos and the whole path is compared.
    return path.substr(0, path.find('?')) != kUploadPath;
}

bool parseGalleryChallenge(const std::vector<std::uint8_t>& reply, std::string& text, GalleryNonce& nonce) {
    std::size_t length = reply.size();
    while (length > 0 && (reply[length - 1] == '\r' || reply[length - 1] == '\n')) --length;
    // Two hex digits for each nonce byte, with only line ends trimmed; a blank or any other extra
    // character makes the length wrong.
    if (length != nonce.size() * 2) return false;
    GalleryNonce decoded{};
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        const int high = base::hexValue(static_cast<char>(reply[2 * i]));
        const int low = base::hexValue(static_cast<char>(reply[2 * i + 1]));
        if (high < 0 || low < 0) return false;
        // The first digit is the high half: "a7" gives (10 << 4) | 7 = 167.
        decoded[i] = static_cast<std::uint8_t>((high << 4) | low);
    }
    // Both outputs are set only after every digit has been read, so a bad challenge leaves them as
    // they were.
    text.assign(reply.begin(), reply.begin() + static_cast<std::ptrdiff_t>(length));
    nonce = decoded;
    return true;
}

// Lays out label, method, path, nonce, wkid and body with one zero byte between neighbours, which
// are the 5 extra bytes in the size. Whoever checks the signature has to build the same bytes, so
// a change of order or separators makes signatures fail.
std::vector<std::uint8_t> galleryRequestMessage(const std::string& method, const std::string& path,
                                                const GalleryNonce& nonce, const std::string& wkid,
                                                const std::vector<std::uint8_t>& body) {
    const std::string_view label = dulk::kGalleryRequestLabel;
    // The zero bytes between the fields come from the zero-filled buffer.
    std::vector<std::uint8_t> message(label.size() + method.size() + path.size() + nonce.size() + wkid.size() +
                                      body.size() + 5, 0);
    std::uint8_t* out = message.data();
    const auto put = [&out](const void* data, std::size_t size, std::size_t separators) {
        // An empty vector may give a null pointer, which memcpy does not allow even for zero
        // bytes.
        if (size > 0) std::memcpy(out, data, size);
        out += size + separators;
    };
    put(label.data(), label.size(), 1);
    put(method.data(), method.size(), 1);
    put(path.data(), path.size(), 1);
    put(nonce.data(), nonce.size(), 1);
    put(wkid.data(), wkid.size(), 1);
    // The body comes last and without a separator, so zero bytes inside it cannot be taken for a
    // field boundary.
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
        // On failure error is already worded, and status stays 0 even if the challenge was
        // answered with an HTTP error; that number appears in the text only.
        if (galleryRequestIsSigned(method, path) &&
            !authenticationHeaders(transport, host, signer, method, path, body, authentication, error)) {
            return false;
        }
        const std::string headers = "Content-Type: " + contentType + "\r\n" + authentication;
        // The prefix is added for sending only; the signature covers the path without it.
        if (transport(host, method, kPathPrefix + path, headers, body, response, status, error, responseHeaders)) {
            return true;
        }
        error = galleryFailureText(status, error);
        return false;
    } catch (const std::bad_alloc&) {
        // Building the message or taking in a large reply can run out of memory. A partly filled
        // response is dropped, so the caller sees an ordinary failure.
        response.clear();
        status = 0;
        error = "Could not prepare the Gallery request";
        return false;
    }
}

bool App::galleryRequest(const std::string& method, const std::string& path, const std::vector<std::uint8_t>& body,
                         const std::string& contentType, long limitMs, std::vector<std::uint8_t>& response,
                         int& status, std::string& error) const {
    // One limit for the whole exchange: the request after a challenge gets what the challenge left.
    const auto start = std::chrono::steady_clock::now();
    // Runs twice for a signed request, and start is shared by both runs. With a limit of 20000 ms
    // and a challenge that took 1500, the request itself gets 18500.
    const GalleryTransport transport = [&](const std::string& host, const std::string& verb,
                                           const std::string& target, const std::string& headers,
                                           const std::vector<std::uint8_t>& payload, std::vector<std::uint8_t>& reply,
                                           int& code, std::string& text, std::string*) {
        const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        desktop::RequestLimits limits;
        // Held at 1 or more, so a used-up budget still passes a positive limit and not zero or a
        // negative number.
        limits.totalMs = std::max(1L, limitMs - static_cast<long>(spent.count()));
        // Both exchanges watch the same flag, so a cancel during the challenge and one during the
        // request work alike.
        limits.cancel = &galleryLoad.cancel;
        return desktop::boundedRequest(host, verb, target, headers, payload, limits, reply, code, text);
    };
    return sendGalleryRequest(transport, galleryHost(), {user.identity, user.wkid}, method, path, body, contentType,
                              response, status, error);
}
