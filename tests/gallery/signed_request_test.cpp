/*
 * Checks how gallery requests get their path prefix, are signed, sent and reported: first against
 * a scripted in-memory transport, then through the App's platform request table, and last over
 * HTTPS with a test service on loopback. A signed request makes two transport calls, a challenge
 * fetch and then the request itself, while an unsigned one makes a single call, so scripted
 * replies must be queued in that order. The base fixture builds one fixed signing identity and
 * holds the response, status and error that a send writes, and the tests read their results from
 * there. Parameter tables carry the edge cases for the signing decision, challenges, failure texts
 * and refused paths.
 */
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include <sodium.h>

#include "app/app.h"
#include "gallery/encoding.h"
#include "gallery/hosts.h"
#include "gallery/markup.h"
#include "gallery/signed_request.h"
#include "note/ids.h"
#include "platform/desktop.h"
#include "platform/services.h"
#include "support/gallery_service.h"

namespace {

// Copies by length, so a zero byte inside the text survives into the body.
std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

struct Call {
    std::string host;
    std::string method;
    std::string path;
    std::string headers;
    std::vector<std::uint8_t> body;
    // True when the caller passed a place for the response headers, that is, a non-null pointer.
    bool headerTextGiven = false;
};

// ok is what the transport returns and is separate from status: a 409 is scripted with ok false,
// and a connection that got no reply has ok false and status 0.
struct Reply {
    bool ok = true;
    int status = 200;
    std::string body;
    std::string error;
};

// Records every call and answers from a script; an unscripted call gets 200 "ok".
class RecordingTransport {
public:
    std::vector<Call> calls;
    std::deque<Reply> replies;

    // The returned function holds a pointer to this object, so copies of it all record into the
    // same lists, and the object must outlive them and stay where it is.
    GalleryTransport function() {
        return [this](const std::string& host, const std::string& method, const std::string& path,
                      const std::string& headers, const std::vector<std::uint8_t>& body,
                      std::vector<std::uint8_t>& response, int& status, std::string& error,
                      std::string* responseHeaders) {
            calls.push_back({host, method, path, headers, body, responseHeaders != nullptr});
            Reply reply{true, 200, "ok", ""};
            // Replies are used up from the front. A signed request takes the first for its
            // challenge and the second for itself; a test that scripts only the challenge leaves
            // the request to the default 200 "ok".
            if (!replies.empty()) {
                reply = replies.front();
                replies.pop_front();
            }
            response = bytesOf(reply.body);
            status = reply.status;
            // The same fixed header text is given whatever status the reply has, so tests can tell
            // that it was passed on but not read the status from it.
            if (responseHeaders != nullptr) *responseHeaders = "HTTP/1.1 200 OK\r\n";
            // Success has to clear the text, because the fixture starts with "stale" in error and
            // a test expects it empty after a good request.
            if (reply.ok) error.clear();
            else error = reply.error;
            return reply.ok;
        };
    }
};

// Base for the scripted tests and, further down, for those against the service. The identity is
// the same on each run, so headers can be compared with fixed text.
class SignedRequest : public testing::Test {
protected:
    void SetUp() override {
        // sodium_init returns 0 the first time, 1 when the library is already set up and -1 on
        // failure, so later tests in the same process get 1 here.
        ASSERT_GE(sodium_init(), 0);
        std::array<std::uint8_t, 32> seed{};
        // Seed bytes 1 to 32 give the same key pair each time.
        for (std::size_t i = 0; i < seed.size(); ++i) seed[i] = static_cast<std::uint8_t>(i + 1);
        crypto_sign_seed_keypair(identity.publicIdentity.publicKey.data(), identity.secretKey.data(), seed.data());
        // The tag bytes run from A0 to AF, which is the hex text the device header is compared
        // with later.
        for (std::size_t i = 0; i < 16; ++i) identity.publicIdentity.deviceTag[i] = static_cast<std::uint8_t>(0xA0 + i);
        // The WKID is derived from the public key and the device tag, so both must be filled in
        // before this line.
        wkid = dulk::deriveWkid(identity.publicIdentity);
        // The message sizes worked out in the tests below count on these 16 characters.
        ASSERT_EQ(wkid.size(), 16u);
    }

    // Sends through the recording transport with the fixture's identity. The results land in
    // response, status and error, and a second send in the same test overwrites them.
    bool send(const std::string& method, const std::string& path, const std::string& body = {},
              const std::string& contentType = "application/x-www-form-urlencoded") {
        return sendGalleryRequest(transport.function(), "gallery.test.invalid", {identity, wkid}, method, path,
                                  bytesOf(body), contentType, response, status, error);
    }

    // Thirty-two pairs, "a0a1a2" and so on, make 64 hex digits for 32 bytes. They are in lower
    // case so that a change to upper case on the way would show.
    static std::string challengeText() {
        std::string text;
        for (int i = 0; i < 32; ++i) text += "a" + std::to_string(i % 10);
        return text;
    }

    // Splits "Name: value\r\n" lines, checking every line ends in CRLF.
    static std::vector<std::pair<std::string, std::string>> headerLines(const std::string& block) {
        std::vector<std::pair<std::string, std::string>> lines;
        std::size_t start = 0;
        while (start < block.size()) {
            const std::size_t end = block.find("\r\n", start);
            EXPECT_NE(end, std::string::npos);
            // The expectation above does not stop the function. Without this break, npos + 2 would
            // wrap round to 1 and the loop could go on forever.
            if (end == std::string::npos) break;
            const std::string line = block.substr(start, end - start);
            // The first colon and blank split the line, so a value may contain more of them.
            const std::size_t colon = line.find(": ");
            lines.emplace_back(line.substr(0, colon), line.substr(colon + 2));
            start = end + 2;
        }
        return lines;
    }

    dulk::SigningIdentity identity{};
    std::string wkid;
    RecordingTransport transport;
    std::vector<std::uint8_t> response;
    // Neither -1 nor "stale" is a result the tests expect, so a send that left these outputs
    // unwritten would be noticed.
    int status = -1;
    std::string error = "stale";
};

// The caller's path has no "/pelmora"; the sender puts it in front and leaves the query as it is.
// One recorded call shows that no challenge was fetched.
TEST_F(SignedRequest, GetIsSentUnsignedWithThePrefixAndOnlyTheContentType) {
    ASSERT_TRUE(send("GET", "/api/wickmeres?page=2&sort=popular", "", "text/plain"));
    ASSERT_EQ(transport.calls.size(), 1u);
    const Call& call = transport.calls[0];
    EXPECT_EQ(call.host, "gallery.test.invalid");
    EXPECT_EQ(call.method, "GET");
    EXPECT_EQ(call.path, "/pelmora/api/wickmeres?page=2&sort=popular");
    EXPECT_EQ(call.headers, "Content-Type: text/plain\r\n");
    EXPECT_TRUE(call.body.empty());
    // send passes no place for response headers, and the sender must hand on that null.
    EXPECT_FALSE(call.headerTextGiven);
    EXPECT_EQ(std::string(response.begin(), response.end()), "ok");
    EXPECT_EQ(status, 200);
}

struct SigningCase {
    const char* method;
    const char* path;
    bool signedRequest;
};
class SigningDecision : public testing::TestWithParam<SigningCase> {};

TEST_P(SigningDecision, FollowsMethodAndPathPart) {
    EXPECT_EQ(galleryRequestIsSigned(GetParam().method, GetParam().path), GetParam().signedRequest)
        << GetParam().method << " " << GetParam().path;
}
// Methods are compared with their case: POST and DELETE are signed, "post", "delete", GET and PUT
// are not. The one POST left unsigned is the path that equals "/api/wickmeres" before any "?". So
// "/api/wickmeres?channel=art" goes unsigned, while "/api/wickmeres/?channel=art", with its extra
// slash, is signed, as is a DELETE of the bare path.
INSTANTIATE_TEST_SUITE_P(
    Requests, SigningDecision,
    testing::Values(SigningCase{"GET", "/api/wickmeres", false}, SigningCase{"GET", "/api/wickmeres/AB12", false},
                    SigningCase{"POST", "/api/wickmeres", false}, SigningCase{"POST", "/api/wickmeres?channel=art", false},
                    SigningCase{"POST", "/api/wickmeres/", true}, SigningCase{"POST", "/api/wickmeres/?channel=art", true},
                    SigningCase{"POST", "/api/wickmeres/AB12/coins", true},
                    SigningCase{"POST", "/api/wickmeresX", true}, SigningCase{"POST", "/API/wickmeres", true},
                    SigningCase{"DELETE", "/api/wickmeres/AB12", true}, SigningCase{"DELETE", "/api/wickmeres", true},
                    SigningCase{"post", "/api/wickmeres/AB12/coins", false},
                    SigningCase{"delete", "/api/wickmeres/AB12", false}, SigningCase{"PUT", "/api/x", false}));

TEST_F(SignedRequest, NoteUploadAndLowerCasePostGoInOneCall) {
    ASSERT_TRUE(send("POST", "/api/wickmeres?channel=art", "note bytes", "application/octet-stream"));
    // Lower case makes this an unsigned request even though the same path with "POST" is signed.
    // The method goes out as written, not raised to upper case.
    ASSERT_TRUE(send("post", "/api/wickmeres/AB12/coins"));
    ASSERT_EQ(transport.calls.size(), 2u);
    EXPECT_EQ(transport.calls[0].path, "/pelmora/api/wickmeres?channel=art");
    EXPECT_EQ(transport.calls[0].headers, "Content-Type: application/octet-stream\r\n");
    EXPECT_EQ(transport.calls[0].body, bytesOf("note bytes"));
    EXPECT_EQ(transport.calls[1].method, "post");
    EXPECT_EQ(transport.calls[1].headers, "Content-Type: application/x-www-form-urlencoded\r\n");
}

// Strings rather than character pointers, because one body has a zero byte in the middle.
struct SignedCase {
    std::string method;
    std::string path;
    std::string body;
};
class SignedCalls : public SignedRequest, public testing::WithParamInterface<SignedCase> {};

TEST_P(SignedCalls, FetchAChallengeThenSendTheExactHeaderBlock) {
    const std::string method = GetParam().method;
    const std::string path = GetParam().path;
    const std::string body = GetParam().body;
    const std::string challenge = challengeText();
    // The line end after the challenge must be taken off before it is put in a header. The second
    // reply's 201 shows that the final status comes from the request and not from the challenge.
    transport.replies = {Reply{true, 200, challenge + "\r\n", ""}, Reply{true, 201, "done", ""}};
    ASSERT_TRUE(send(method, path, body)) << error;
    EXPECT_EQ(status, 201);
    EXPECT_EQ(std::string(response.begin(), response.end()), "done");
    ASSERT_EQ(transport.calls.size(), 2u);

    const Call& fetch = transport.calls[0];
    EXPECT_EQ(fetch.method, "GET");
    EXPECT_EQ(fetch.path, "/pelmora/api/auth/challenge");
    EXPECT_EQ(fetch.headers, "Content-Type: text/plain\r\n");
    EXPECT_TRUE(fetch.body.empty());

    const Call& call = transport.calls[1];
    EXPECT_EQ(call.method, method);
    EXPECT_EQ(call.path, "/pelmora" + path);
    EXPECT_EQ(call.body, bytesOf(body));
    const auto lines = headerLines(call.headers);
    // Names and order are both fixed: the content type first, then the five signing headers with
    // the signature last.
    ASSERT_EQ(lines.size(), 6u) << call.headers;
    const std::vector<std::string> names = {"Content-Type", "X-WKNX-Nonce", "X-WKNX-WKID", "X-WKNX-Key",
                                            "X-WKNX-Device", "X-WKNX-Signature"};
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(lines[i].first, names[i]);
    EXPECT_EQ(lines[0].second, "application/x-www-form-urlencoded");
    EXPECT_EQ(lines[1].second, challenge);  // as received, lower case kept
    EXPECT_EQ(lines[2].second, wkid);
    EXPECT_EQ(lines[3].second, hexEncode(identity.publicIdentity.publicKey));
    EXPECT_EQ(lines[4].second, "A0A1A2A3A4A5A6A7A8A9AAABACADAEAF");
    const std::string& signatureHex = lines[5].second;
    // A 64-byte signature written as two upper-case digits per byte.
    ASSERT_EQ(signatureHex.size(), 128u);
    EXPECT_EQ(signatureHex.find_first_not_of("0123456789ABCDEF"), std::string::npos);

    // Rebuild the signed bytes by hand and check them with libsodium.
    std::string message = "tamberlino.gallery-request.v1";
    // Zero bytes separate the fields. They are added as characters because a "\0" literal would
    // count as an empty string and add nothing.
    message += '\0' + method + '\0' + path + '\0';
    // The challenge enters the message as 32 raw bytes, "a0" becoming the byte A0, while the
    // header carries its text.
    for (std::size_t i = 0; i < 32; ++i) message += static_cast<char>(std::stoi(challenge.substr(2 * i, 2), nullptr, 16));
    message += '\0' + wkid + '\0' + body;
    // The fixed part is 29 for the opening text, 3 zeros around method and path, 32 for the
    // challenge, a zero, 16 for the WKID and a last zero: 82. A POST of "amount=1" to
    // "/api/wickmeres/AB12/coins" adds 4, 25 and 8, which makes 119.
    EXPECT_EQ(message.size(), 82 + method.size() + path.size() + body.size());
    std::array<std::uint8_t, 64> signature{};
    for (std::size_t i = 0; i < 64; ++i)
        signature[i] = static_cast<std::uint8_t>(std::stoi(signatureHex.substr(2 * i, 2), nullptr, 16));
    EXPECT_EQ(crypto_sign_verify_detached(signature.data(), reinterpret_cast<const unsigned char*>(message.data()),
                                          message.size(), identity.publicIdentity.publicKey.data()),
              0);
    // The verified signature shows what was signed; this compares the builder's own output byte
    // for byte with the message put together by hand.
    EXPECT_EQ(galleryRequestMessage(method, path, [&] {
                  GalleryNonce nonce{};
                  std::string text;
                  EXPECT_TRUE(parseGalleryChallenge(bytesOf(challenge), text, nonce));
                  return nonce;
              }(), wkid, bytesOf(body)),
              bytesOf(message));
}
// The query is signed with the path and "%20" stays undecoded. The last body is the four bytes a,
// =, zero and b, so its length must not come from a search for the end of a C string.
INSTANTIATE_TEST_SUITE_P(Requests, SignedCalls,
                         testing::Values(SignedCase{"POST", "/api/wickmeres/AB12/coins", "amount=1"},
                                         SignedCase{"DELETE", "/api/wickmeres/AB12", ""},
                                         SignedCase{"POST", "/api/wickmeres/?x=1&y=%20", ""},
                                         SignedCase{"POST", "/api/profile", std::string("a=\0b", 4)}));

TEST_F(SignedRequest, EmptyBodyMessageEndsWithTheZeroAfterTheWkid) {
    const GalleryNonce nonce{};
    const auto message = galleryRequestMessage("DELETE", "/api/wickmeres/AB12", nonce, wkid, {});
    // Opening text 29, DELETE 6, path 19, challenge 32 and WKID 16, with five zeros: 107 bytes.
    EXPECT_EQ(message.size(), 29u + 1 + 6 + 1 + 19 + 1 + 32 + 1 + 16 + 1);
    EXPECT_EQ(message.back(), 0);
    // The last 17 bytes are the 16 of the WKID and the closing zero, which stays even when no body
    // follows.
    EXPECT_EQ(std::string(message.end() - 17, message.end() - 1), wkid);
}

TEST_F(SignedRequest, UpperCaseChallengeIsSentAsReceived) {
    const std::string challenge(64, 'F');
    // A whole run of line ends is cut from the end of the challenge, not just one pair.
    transport.replies = {Reply{true, 200, challenge + "\n\n\r\n", ""}};
    ASSERT_TRUE(send("DELETE", "/api/wickmeres/AB12"));
    ASSERT_EQ(transport.calls.size(), 2u);
    EXPECT_NE(transport.calls[1].headers.find("X-WKNX-Nonce: " + challenge + "\r\n"), std::string::npos);
}

struct ChallengeCase {
    const char* name;
    std::string reply;
};
class BadChallenges : public SignedRequest, public testing::WithParamInterface<ChallengeCase> {};

// The fetch itself succeeds with 200, yet the caller gets status 0 and an empty response, so the
// challenge's own reply cannot be mistaken for an answer to the request.
TEST_P(BadChallenges, FailWithoutASecondCall) {
    transport.replies = {Reply{true, 200, GetParam().reply, ""}};
    EXPECT_FALSE(send("POST", "/api/wickmeres/AB12/coins", "amount=1"));
    EXPECT_EQ(error, "Gallery returned an invalid authentication challenge");
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(response.empty());
    EXPECT_EQ(transport.calls.size(), 1u);
}
// Line ends are dropped at the end but not at the start, and blanks at neither. The cases with a
// blank inside, a "g" or "0x" are 64 characters long, so a length check alone would let them pass.
INSTANTIATE_TEST_SUITE_P(
    Replies, BadChallenges,
    testing::Values(ChallengeCase{"Digits63", std::string(63, 'a')}, ChallengeCase{"Digits65", std::string(65, 'a')},
                    ChallengeCase{"Empty", ""}, ChallengeCase{"OnlyNewlines", "\r\n\r\n"},
                    ChallengeCase{"BlankInside", std::string(31, 'a') + " " + std::string(32, 'a')},
                    ChallengeCase{"TrailingBlank", std::string(64, 'a') + " "},
                    ChallengeCase{"LeadingNewline", "\n" + std::string(64, 'a')},
                    ChallengeCase{"NotHex", std::string(63, 'a') + "g"},
                    ChallengeCase{"Prefixed", "0x" + std::string(62, 'a')}),
    [](const testing::TestParamInfo<ChallengeCase>& param) { return param.param.name; });

// With a status, the gallery did reply, and its error is put after the words about authentication.
// With status 0 there was no reply, so the connection's error is shown alone. In both cases the
// caller's status ends as 0.
TEST_F(SignedRequest, FailedChallengeFetchNamesTheInnerErrorAndBlamesAuthenticationOnlyForAReply) {
    struct Case {
        Reply reply;
        const char* error;
    };
    for (const Case& c : {Case{Reply{false, 503, "busy", "Gallery returned HTTP 503"},
                               "Gallery authentication challenge failed: Gallery returned HTTP 503"},
                          Case{Reply{false, 0, "", "Could not reach the Gallery (error 7)."},
                               "Could not reach the Gallery (error 7)."},
                          Case{Reply{false, 0, "", "The Gallery did not answer in time."},
                               "The Gallery did not answer in time."}}) {
        SCOPED_TRACE(c.error);
        // One transport serves all the cases, so the call count has to start again for each.
        transport.calls.clear();
        transport.replies = {c.reply};
        EXPECT_FALSE(send("DELETE", "/api/wickmeres/AB12"));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(response.empty());
        EXPECT_EQ(transport.calls.size(), 1u);
    }
}

// Signing comes after the challenge fetch, so one call has been made when it fails, and the
// request itself is not sent.
TEST_F(SignedRequest, SigningFailureStopsBeforeTheRequest) {
    identity.secretKey[40] ^= 1;  // the public key no longer matches the secret key's second half
    transport.replies = {Reply{true, 200, challengeText(), ""}};
    EXPECT_FALSE(send("POST", "/api/wickmeres/AB12/coins", "amount=1"));
    EXPECT_EQ(error, "Could not authenticate Gallery action: invalid signing identity or request message");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(transport.calls.size(), 1u);
}

// Once the request itself has been sent, its status and reply body reach the caller even on
// failure, unlike a failure at the challenge, which leaves 0 and nothing.
TEST_F(SignedRequest, MainRequestFailureIsPassedOnAsGiven) {
    transport.replies = {Reply{true, 200, challengeText(), ""}, Reply{false, 409, "already given", "already given"}};
    EXPECT_FALSE(send("POST", "/api/wickmeres/AB12/coins", "amount=1"));
    EXPECT_EQ(error, "already given");
    EXPECT_EQ(status, 409);
    EXPECT_EQ(std::string(response.begin(), response.end()), "already given");
}

struct FailureCase {
    const char* name;
    int status;
    std::string error;
    std::string shown;
};

class FailureTexts : public testing::TestWithParam<FailureCase> {};

TEST_P(FailureTexts, NeverCarryControlCharactersOrMarkup) {
    const FailureCase& c = GetParam();
    const std::string shown = galleryFailureText(c.status, c.error);
    EXPECT_EQ(shown, c.shown);
    // The cast matters where char is signed: the bytes of an accented letter would be negative
    // there and count as below 0x20.
    for (const char ch : shown) EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) << shown;
}

// An HTML page is replaced by its status and the status's usual name, also when blanks or a byte
// order mark come first; 599 has no name, so just the number is shown. In plain text a run of
// control characters becomes one blank and those at the ends go, so an escape sequence leaves its
// "[0m" behind. A character cut off at the end is dropped, and text that is not UTF-8 or has
// nothing left gives way to the status.
INSTANTIATE_TEST_SUITE_P(
    Replies, FailureTexts,
    testing::Values(
        FailureCase{"ServiceText", 409, "already given", "already given"},
        FailureCase{"TransportText", 0, "Could not connect to Gallery (error 7).", "Could not connect to Gallery (error 7)."},
        FailureCase{"ProxyPage", 502,
                    "<html>\r\n<head><title>502 Bad Gateway</title></head>\r\n<body>\r\n<center><h1>502 Bad Gateway"
                    "</h1></center>\r\n",
                    "Gallery returned HTTP 502: Bad Gateway"},
        FailureCase{"PageAfterBlanksAndAMark", 503, "\r\n \xEF\xBB\xBF<!DOCTYPE html><p>down</p>",
                    "Gallery returned HTTP 503: Service Unavailable"},
        FailureCase{"PageOfAnUnnamedStatus", 599, "<html></html>", "Gallery returned HTTP 599"},
        FailureCase{"LinesRunTogether", 500, "first line\r\n\r\n\tsecond\x1B[0m line\x7F", "first line second [0m line"},
        FailureCase{"C1Controls", 400, "bad\xC2\x85input\xC2\xA0ok", "bad input\xC2\xA0ok"},
        FailureCase{"CutInsideACharacter", 400, "caf\xC3\xA9 caf\xC3", "caf\xC3\xA9 caf"},
        FailureCase{"NotUtf8", 500, "\xFF\xFEgarbage", "Gallery returned HTTP 500: Internal Server Error"},
        FailureCase{"OnlyControls", 404, "\r\n\t", "Gallery returned HTTP 404: Not Found"}),
    [](const testing::TestParamInfo<FailureCase>& param) { return param.param.name; });

TEST_F(SignedRequest, AProxysErrorPageBecomesItsStatus) {
    const std::string page = "<html>\r\n<head><title>502 Bad Gateway</title></head></html>\r\n";
    // The transport hands over the page as its error text, so turning it into a short message is
    // the sender's work.
    transport.replies = {Reply{false, 502, page, page}};
    EXPECT_FALSE(send("GET", "/api/wickmeres?page=0"));
    EXPECT_EQ(error, "Gallery returned HTTP 502: Bad Gateway");
    EXPECT_EQ(status, 502);
    // The challenge's failure is shown the same way inside its own message.
    transport.replies = {Reply{false, 502, page, page}};
    EXPECT_FALSE(send("DELETE", "/api/wickmeres/AB12"));
    EXPECT_EQ(error, "Gallery authentication challenge failed: Gallery returned HTTP 502: Bad Gateway");
}

TEST_F(SignedRequest, OutputsAreResetAndHeaderTextIsPassedThrough) {
    response = bytesOf("old");
    std::string headers = "old";
    ASSERT_TRUE(sendGalleryRequest(transport.function(), "h", {identity, wkid}, "GET", "/gallery/home", {}, "text/plain",
                                   response, status, error, &headers));
    // This is the one scripted request that asks for the header text, so the pointer must reach
    // the transport.
    EXPECT_TRUE(transport.calls[0].headerTextGiven);
    EXPECT_EQ(headers, "HTTP/1.1 200 OK\r\n");
    EXPECT_TRUE(error.empty());

    // "bad" is no valid challenge, so the DELETE stops after the fetch. The old headers and
    // response must be gone all the same, or the caller would read an earlier reply as this one's.
    transport.replies = {Reply{true, 200, "bad", ""}};
    headers = "old";
    response = bytesOf("old");
    EXPECT_FALSE(sendGalleryRequest(transport.function(), "h", {identity, wkid}, "DELETE", "/api/wickmeres/AB12", {},
                                    "application/octet-stream", response, status, error, &headers));
    EXPECT_TRUE(headers.empty());
    EXPECT_TRUE(response.empty());
    EXPECT_EQ(status, 0);
}

class UnsendablePaths : public SignedRequest, public testing::WithParamInterface<std::string> {};

// The path is checked before the signing decision and before any call, so the unsigned GET is
// refused like the signed POST.
TEST_P(UnsendablePaths, AreRefusedBeforeAnyCall) {
    EXPECT_FALSE(send("POST", GetParam(), "amount=1"));
    EXPECT_EQ(error, "Invalid Gallery request.");
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(transport.calls.empty());
    EXPECT_FALSE(send("GET", GetParam()));
    EXPECT_TRUE(transport.calls.empty());
}
// A blank, "#", a line end, a tab, a byte above ASCII, DEL and a zero byte are each refused. A
// line end would otherwise begin a new header line in the request. The length 8 keeps the zero and
// the "y" after it in the last path.
INSTANTIATE_TEST_SUITE_P(Paths, UnsendablePaths,
                         testing::Values("/api/wickmeres/AB12 /coins", "/api/wickmeres/AB12#coins",
                                         "/api/x\r\nX-Evil: 1", "/api/x\t", "/api/\xC3\xA4", "/api/x\x7F",
                                         std::string("/api/x\0y", 8)));


// ---- the App gateway

RecordingTransport* appTransport = nullptr;

// recordForApp is a plain function without captures, so the test lends it the transport and this
// list through the two pointers. Both must be set before the App sends anything.
std::vector<desktop::RequestLimits>* appLimits = nullptr;

bool recordForApp(const std::string& host, const std::string& method, const std::string& path,
                  const std::string& headers, const std::vector<std::uint8_t>& body,
                  const desktop::RequestLimits& limits, std::vector<std::uint8_t>& response, int& status,
                  std::string& error) {
    appLimits->push_back(limits);
    // This request form has no place for response headers, so the recorder is given null.
    return appTransport->function()(host, method, path, headers, body, response, status, error, nullptr);
}

TEST_F(SignedRequest, AppSignsWithTheUsersIdentityThroughThePlatformRequestWithinOneLimit) {
    App app;
    app.user.identity = identity;
    app.user.wkid = wkid;
    std::vector<desktop::RequestLimits> limits;
    appTransport = &transport;
    appLimits = &limits;
    desktop::Services table{};
    // The one entry filled in is the request that takes limits, so the App's gallery request has
    // to go through it for anything to be recorded.
    table.boundedRequest = recordForApp;
    const desktop::ScopedServices scoped(table);
    transport.replies = {Reply{true, 200, challengeText(), ""}};

    ASSERT_TRUE(app.galleryRequest("POST", "/api/wickmeres/AB12/coins", {}, "application/x-www-form-urlencoded",
                                   60000, response, status, error))
        << error;
    appTransport = nullptr;
    appLimits = nullptr;
    // The challenge and the request share the exchange's limit and its cancel flag.
    ASSERT_EQ(limits.size(), 2u);
    // The first call may have slightly less than the 60000 ms asked for, as time passes before it
    // starts; the ten seconds of slack allow for a slow machine. The second call gets what is
    // left, so it can't have more than the first.
    EXPECT_GT(limits[0].totalMs, 50000);
    EXPECT_LE(limits[0].totalMs, 60000);
    EXPECT_LE(limits[1].totalMs, limits[0].totalMs);
    for (const desktop::RequestLimits& used : limits) {
        // The addresses are compared, not the values: both calls must watch the App's own flag, so
        // that setting it reaches whichever one is running.
        EXPECT_EQ(used.cancel, &app.galleryLoad.cancel);
        EXPECT_STREQ(used.service, "Gallery");
    }
    ASSERT_EQ(transport.calls.size(), 2u);
    for (const Call& call : transport.calls) EXPECT_EQ(call.host, galleryHost());
    EXPECT_NE(transport.calls[1].headers.find("X-WKNX-WKID: " + wkid + "\r\n"), std::string::npos);
    EXPECT_NE(transport.calls[1].headers.find("X-WKNX-Key: " + hexEncode(identity.publicIdentity.publicKey)),
              std::string::npos);
}

// ---- against the test gallery service on loopback, through the real HTTPS transport


bool realTransport(const std::string& host, const std::string& method, const std::string& path,
                   const std::string& headers, const std::vector<std::uint8_t>& body,
                   std::vector<std::uint8_t>& response, int& status, std::string& error,
                   std::string* responseHeaders) {
    // The wrapper has the parameters of a GalleryTransport, so it can be passed as one or called
    // from a lambda that records or changes the call first.
    return desktop::request(host, method, path, headers, body, response, status, error, responseHeaders);
}

// The search moves on by one character after each find, so overlapping matches count too: "aa" is
// found twice in "aaa".
std::size_t count(const std::string& text, const std::string& part) {
    std::size_t found = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
    return found;
}

class GalleryServiceExchange : public SignedRequest {
protected:
    static void SetUpTestSuite() {
        service_ = new testsupport::TestGalleryService();
        // The outcome is kept rather than asserted here, and each test's SetUp then fails with the
        // stored error text.
        started_ = service_->start(TEST_PYTHON, std::string(TEST_SOURCE_DIR) + "/peers/gallery_service.py",
                                   startError_);
    }
    static void TearDownTestSuite() {
        delete service_;
        service_ = nullptr;
    }
    void SetUp() override {
        SignedRequest::SetUp();
        ASSERT_TRUE(started_) << startError_;
        // The service is shared by the whole suite, and the tests count entries in its log, so
        // each must start with it emptied.
        ASSERT_TRUE(service_->clear());
    }

    // The WKID is a parameter apart from the identity, so a test can claim one that does not
    // belong to the key.
    bool sendVia(const GalleryTransport& via, const std::string& method, const std::string& path,
                 const std::string& body, const std::string& signerWkid) {
        return sendGalleryRequest(via, testsupport::TestGalleryService::host(), {identity, signerWkid}, method, path,
                                  bytesOf(body), "application/x-www-form-urlencoded", response, status, error);
    }
    std::string responseText() const { return {response.begin(), response.end()}; }

    static inline testsupport::TestGalleryService* service_ = nullptr;
    static inline bool started_ = false;
    static inline std::string startError_;
};

TEST_F(GalleryServiceExchange, AcceptsSignedRequestsOnce) {
    std::vector<Call> sent;
    const GalleryTransport recording = [&](const std::string& host, const std::string& method, const std::string& path,
                                           const std::string& headers, const std::vector<std::uint8_t>& body,
                                           std::vector<std::uint8_t>& reply, int& code, std::string& text,
                                           std::string* replyHeaders) {
        sent.push_back({host, method, path, headers, body, replyHeaders != nullptr});
        return realTransport(host, method, path, headers, body, reply, code, text, replyHeaders);
    };
    ASSERT_TRUE(sendVia(recording, "POST", "/api/wickmeres/AB12/coins?x=1&y=%41", "amount=1", wkid)) << error;
    EXPECT_EQ(status, 200);
    EXPECT_EQ(responseText(), "OK");
    ASSERT_TRUE(sendVia(recording, "DELETE", "/api/wickmeres/AB12", "", wkid)) << error;
    // Two calls for each signed request: sent[0] and sent[2] are the challenge fetches, sent[1]
    // the POST and sent[3] the DELETE.
    ASSERT_EQ(sent.size(), 4u);

    // The same request again, byte for byte, is a replay.
    const Call& first = sent[1];
    // Calling the transport directly skips the sender, which would fetch a new challenge and sign
    // again. The recorded path already has its prefix.
    EXPECT_FALSE(realTransport(first.host, first.method, first.path, first.headers, first.body, response, status, error,
                               nullptr));
    EXPECT_EQ(status, 401);
    EXPECT_EQ(error, "unknown, used or expired challenge");

    const std::string log = service_->log();
    // The replay made no fetch and was refused, so both counts stay at two.
    EXPECT_EQ(count(log, "\"path\": \"/pelmora/api/auth/challenge\""), 2u) << log;
    EXPECT_EQ(count(log, "\"signed\": true, \"status\": 200"), 2u) << log;
}

TEST_F(GalleryServiceExchange, RefusesAChangedBodyByte) {
    const GalleryTransport tampering = [](const std::string& host, const std::string& method, const std::string& path,
                                          const std::string& headers, const std::vector<std::uint8_t>& body,
                                          std::vector<std::uint8_t>& reply, int& code, std::string& text,
                                          std::string* replyHeaders) {
        std::vector<std::uint8_t> changed = body;
        // The challenge fetch has an empty body and passes unchanged. In the request the last "o"
        // of "hello" (6F) becomes "n" (6E) after signing, with the length kept.
        if (!changed.empty()) changed.back() ^= 1;
        return realTransport(host, method, path, headers, changed, reply, code, text, replyHeaders);
    };
    EXPECT_FALSE(sendVia(tampering, "POST", "/api/wickmeres/AB12/comments", "author=A&text=hello", wkid));
    EXPECT_EQ(status, 401);
    EXPECT_EQ(error, "signature does not verify");
}

TEST_F(GalleryServiceExchange, RefusesAWkidThatIsNotTheKeys) {
    dulk::PublicIdentity other = identity.publicIdentity;
    // Another device tag gives another WKID for the same key. The signature covers the WKID that
    // is claimed, so it still verifies, and the refusal has to come from comparing the WKID with
    // the key.
    other.deviceTag[0] ^= 1;
    EXPECT_FALSE(sendVia(realTransport, "POST", "/api/profiles/update", "username=A&bio=&avatar=",
                         dulk::deriveWkid(other)));
    EXPECT_EQ(status, 401);
    EXPECT_EQ(error, "WKID does not match the key");
}

TEST_F(GalleryServiceExchange, FailedChallengeStopsTheRequest) {
    ASSERT_TRUE(service_->script("/pelmora/api/auth/challenge", 503, "busy"));
    EXPECT_FALSE(sendVia(realTransport, "POST", "/api/wickmeres/AB12/coins", "", wkid));
    EXPECT_EQ(error, "Gallery authentication challenge failed: busy");
    EXPECT_EQ(status, 0);
    // One logged request means that the POST was not sent after its challenge failed.
    EXPECT_EQ(count(service_->log(), "\"method\""), 1u);

    ASSERT_TRUE(service_->script("/pelmora/api/auth/challenge", 200, std::string(63, 'a') + "\r\n"));
    EXPECT_FALSE(sendVia(realTransport, "POST", "/api/wickmeres/AB12/coins", "", wkid));
    EXPECT_EQ(error, "Gallery returned an invalid authentication challenge");
    // The log was not emptied in between, so this is one more fetch and still no POST.
    EXPECT_EQ(count(service_->log(), "\"method\""), 2u);
}

TEST_F(GalleryServiceExchange, UnsignedRequestsTakeOneExchange) {
    const std::string page =
        "<html data-tamberlino=\"1\"><head><title>Home</title></head>"
        "<body><p>Hello &amp; welcome</p><a href=\"tamberlino:latest\">Latest</a></body></html>";
    // Seeded paths are given without "/pelmora", while script above takes the path with it. The
    // GET below adds a query and still gets this page.
    ASSERT_TRUE(service_->seed("GET", "/gallery/home", 200, "text/html", page));
    ASSERT_TRUE(service_->seed("POST", "/api/wickmeres", 200, "text/plain", "posted"));
    ASSERT_TRUE(sendGalleryRequest(realTransport, testsupport::TestGalleryService::host(), {identity, wkid}, "GET",
                                   "/gallery/home?creator=ab", {}, "text/plain", response, status, error))
        << error;
    gallery_page::Page parsed;
    ASSERT_TRUE(gallery_page::parse(responseText(), parsed));
    // The page arrives as sent, and the parser turns "&amp;" back into "&".
    EXPECT_EQ(parsed.paragraphs, std::vector<std::string>{"Hello & welcome"});
    ASSERT_TRUE(sendGalleryRequest(realTransport, testsupport::TestGalleryService::host(), {identity, wkid}, "POST",
                                   "/api/wickmeres?channel=art", bytesOf("DUL3 note"), "application/octet-stream",
                                   response, status, error))
        << error;
    EXPECT_EQ(responseText(), "posted");
    const std::string log = service_->log();
    // Two requests in all, one per send, so neither fetched a challenge, and no signing header
    // shows up in the log.
    EXPECT_EQ(count(log, "\"method\""), 2u);
    EXPECT_EQ(count(log, "\"signed\": false"), 2u);
    EXPECT_EQ(count(log, "X-WKNX"), 0u);
}

}  // namespace
