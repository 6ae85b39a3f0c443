/*
 * Answers one HTTP request of the branding portal, from the head the serving loop has received to
 * the reply on the same socket. Control enters at handle, which parses and bounds the head and
 * turns away foreign requests, then passes to route. That answers the public paths and pairing
 * first, checks the session from the head alone, and only then receives the body and picks a
 * handler. Handlers write pending files or names in the data folder under the files lock, while
 * pairing and session checks share the session lock. Replies follow once the files lock is
 * released, and a completed save or import raises the flag the application polls.
 */
#include "branding/portal_routes.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/socket.h>

#include "base/paths.h"
#include "branding/branding_files.h"
#include "branding/bundle.h"
#include "branding/portal_internal.h"
#include "branding/portal_page.h"
#include "transfer/http.h"

namespace branding::portal {

namespace {

// Measured against the whole arrival buffer, so it bounds the head together with any body bytes
// that came along with it.
constexpr std::size_t kMaxRequestBytes = 16384;
// Applied to every request before its route is known; the handlers then narrow it. The number is
// 8388608 (8 MiB) plus 16384.
constexpr std::uint32_t kMaxContentLength = 8404992;  // the largest bundle and some slack
constexpr std::uint64_t kMaxFontBytes = 4194304;
// As long as the PNG signature, so a body that passes this minimum has enough bytes for either
// signature test.
constexpr std::uint32_t kMinImageBytes = 8;
constexpr std::uint32_t kMaxFrameBytes = 131072;
constexpr std::uint32_t kMinBundleBytes = 22;
constexpr std::uint64_t kMaxBundleFileBytes = 9437184;

constexpr std::string_view kPngSignature("\x89PNG\r\n\x1A\n", 8);

struct Request {
    std::string method;
    std::string path;
    std::string bearer;
    std::uint32_t contentLength = 0;
    // The size therefore changes meaning: before receiveBody it counts the bytes at hand,
    // afterwards it equals contentLength even if receiving failed midway.
    std::string body;       // what came with the head, then the whole body once received
    bool bodyDone = false;  // received whole, or given up on
    // Tells handle whether to drain. With a Content-Length of 1000 and 200 bytes received with the
    // head it is true; once receiveBody has begun it is false, whatever the outcome.
    bool bodyPending() const { return !bodyDone && body.size() < contentLength; }
};

// substr clamps to the bytes available, so input shorter than 8 bytes compares unequal instead of
// throwing.
bool isPng(std::string_view bytes) { return bytes.substr(0, kPngSignature.size()) == kPngSignature; }

bool isJpeg(std::string_view bytes) {
    // The size test must come first because the indexing is unchecked. The casts matter where char
    // is signed: byte 0xFF would otherwise be -1 and never equal 0xFF.
    return bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
           static_cast<unsigned char>(bytes[1]) == 0xD8 && static_cast<unsigned char>(bytes[2]) == 0xFF;
}

// The view borrows the vector's storage, so the vector must outlive it and stay unchanged
// meanwhile.
std::string_view asText(const std::vector<std::uint8_t>& bytes) {
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// The names in effect: the lines of "branding.ini" that exist and are not empty, else the portal's.
Names namesInEffect(const State& state) {
    // A copy, so overlaying the saved lines leaves the shared names from the portal's start
    // untouched.
    Names result = names();
    std::vector<std::string> lines;
    readNameLines(state.dataDir, lines);
    // The order of the slots is the order of the lines: application name, singular, plural. The
    // loop below indexes them by line number, so it depends on readNameLines giving at most three.
    // Lines "Foo" and "" change only the application name.
    std::string* slots[3] = {&result.app, &result.singular, &result.plural};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!lines[i].empty()) *slots[i] = lines[i];
    }
    return result;
}

// The release store pairs with the exchange in takeConfigUpdate: an application thread that sees
// true also sees what this thread did before. Callers raise it only after writeNames has
// succeeded.
void raiseUpdate(State& state) { state.configUpdated.store(true, std::memory_order_release); }

// The value after the first occurrence of label in text, up to the end of its line.
std::string lineValue(std::string_view text, std::string_view label) {
    const std::size_t at = text.find(label);
    if (at == std::string_view::npos) return std::string();
    const std::size_t start = at + label.size();
    const std::size_t end = text.find("\r\n", start);
    // The last header has no line break after it, because readHead cuts the blank line off; a
    // missing "\r\n" therefore means the value runs to the end of the text.
    return std::string(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

// "Content-Length:" exactly as spelled; leading spaces skipped, digits read, saturating.
std::uint32_t contentLength(std::string_view head) {
    static constexpr std::string_view kLabel = "Content-Length:";
    std::size_t at = head.find(kLabel);
    if (at == std::string_view::npos) return 0;
    at += kLabel.size();
    while (at < head.size() && head[at] == ' ') ++at;
    // Wider than the result on purpose: before each step the value is at most 0xFFFFFFFF, so ten
    // times that plus a digit still fits.
    std::uint64_t value = 0;
    for (; at < head.size() && head[at] >= '0' && head[at] <= '9'; ++at) {
        value = value * 10 + static_cast<std::uint64_t>(head[at] - '0');
        // "4294967296" becomes 4294967295 here instead of wrapping to 0, and readHead then refuses
        // it as oversized. A label with no digits after it gives 0.
        if (value > 0xFFFFFFFFu) return 0xFFFFFFFFu;
    }
    return static_cast<std::uint32_t>(value);
}

// handle answers both refusals with the same 400 text; only Whole means that every field taken
// from the head has been filled in.
enum class Received { Whole, Oversized, Ambiguous };

// Takes the head the serving loop received, bounded in size, and keeps the body bytes that came
// with it (at most Content-Length); the body itself is received only for a request that passed the
// session check.
Received readHead(const transfer::Arrival& arrival, std::string& head, Request& request) {
    if (arrival.buffer.size() > kMaxRequestBytes) return Received::Oversized;
    // headEnd is where the body begins, so taking 4 off drops the "\r\n\r\n" that closes the head.
    head.assign(arrival.buffer, 0, arrival.headEnd - 4);
    request.contentLength = contentLength(head);
    // This is also the memory bound for uploads, since receiveBody later resizes the body to the
    // declared length in one step.
    if (request.contentLength > kMaxContentLength) return Received::Oversized;
    if (transfer::ambiguousLength(head)) return Received::Ambiguous;

    const std::size_t lineEnd = head.find("\r\n");
    std::string version;  // read and not used
    transfer::splitRequestLine(std::string_view(head).substr(0, lineEnd), request.method, request.path, version);
    // The headers start after the request line, so text in the path cannot pass for the
    // Authorization header. The test for npos is needed because npos + 2 would wrap round to 1.
    const std::string_view headers =
        lineEnd == std::string::npos ? std::string_view() : std::string_view(head).substr(lineEnd + 2);
    request.bearer = lineValue(headers, "Authorization: Bearer ");
    // assign clamps the count: a body that is still arriving gives what is there, and bytes beyond
    // Content-Length are left out.
    request.body.assign(arrival.buffer, arrival.headEnd, request.contentLength);
    return Received::Whole;
}

// Receives the rest of exactly Content-Length bytes of body, under the body pace.
bool receiveBody(int socket, Request& request) {
    const std::size_t length = request.contentLength;
    // Has to be read before the resize below, after which the size no longer tells how much has
    // arrived.
    std::size_t have = request.body.size();
    transfer::BodyReader reader(socket, length, have);
    // Sized once up front so that the reader can write straight into place at offset have.
    request.body.resize(length);
    request.bodyDone = true;  // a client that fell behind is not drained either
    while (reader.remaining() > 0) {
        const long got = reader.receive(request.body.data() + have, length - have);
        // The rest of the body is still zero bytes at this point, so the caller must not use it;
        // route answers 400 and stops.
        if (got < 0) return false;
        have += static_cast<std::size_t>(got);
    }
    return true;
}

void serveFont(const State& state, int socket) {
    std::string font;
    // The whole font is read before any reply byte goes out, so a failed read can still become a
    // 404. Every result other than Done is answered alike.
    if (readWholeFile(state.assetsDir + "/fonts/interface.otf", 1, kMaxFontBytes, font) != FileRead::Done) {
        textReply(socket, 404, "Not Found", "Font unavailable.");
        return;
    }
    reply(socket, 200, "OK", "font/otf", font);
}

void serveConfig(const State& state, int socket) {
    // Reads the saved names again for each request, unlike the page at "/", which is filled with
    // the names given at start.
    const Names current = namesInEffect(state);
    textReply(socket, 200, "OK",
              "{\"app\":" + jsonEscape(current.app) + ",\"singular\":" + jsonEscape(current.singular) +
                  ",\"plural\":" + jsonEscape(current.plural) + "}");
}

// Collects the names in effect and the current logo into a Bundle, has writeConfig write it to a
// staging file, and sends that file's bytes back. The logo must pass the same signature tests that
// importBundle applies.
void exportBundle(State& state, int socket) {
    const Names current = namesInEffect(state);
    std::string logo;
    FileRead logoRead = readWholeFile(logoFile(state.dataDir), 1, kMaxLogoBytes, logo);
    // The built-in logo stands in only when the data folder's logo cannot be opened. One that
    // opens but has a bad size or fails to read is reported, not silently replaced.
    if (logoRead == FileRead::OpenFailed) {
        logoRead = readWholeFile(state.assetsDir + "/art/tamberlinodefault.png", 1, kMaxLogoBytes, logo);
    }
    switch (logoRead) {
        case FileRead::OpenFailed:
            logEvent(state, "branding export failed: no logo available");
            textReply(socket, 500, "Internal Server Error", "No title logo is available to export.");
            return;
        case FileRead::BadSize:
            textReply(socket, 500, "Internal Server Error", "The title logo has an invalid size.");
            return;
        case FileRead::ReadFailed:
            textReply(socket, 500, "Internal Server Error", "Could not read the title logo.");
            return;
        case FileRead::Done:
            break;
    }
    if (!isPng(logo) && !isJpeg(logo)) {
        textReply(socket, 415, "Unsupported Media Type", "The current logo is not a supported PNG or JPEG.");
        return;
    }
    Bundle bundle;
    bundle.app = current.app;
    bundle.singular = current.singular;
    bundle.plural = current.plural;
    bundle.logo.assign(logo.begin(), logo.end());
    // The bundle now has its own copy, so the string's buffer is given back before the file is
    // built, to avoid holding the image one more time.
    logo.clear();
    logo.shrink_to_fit();

    const std::string pending = base::join(state.dataDir, "branding-export.pending.config");
    std::string error;
    std::string file;
    bool written = false;
    // Both results are kept outside the locked block, so the replies below, which may wait on a
    // slow client, do not hold up other users of the files lock.
    FileRead fileRead = FileRead::OpenFailed;
    {
        // The staging file has one name: one export writes and reads it at a time.
        const std::lock_guard<std::mutex> alone(state.files);
        written = writeConfig(pending, bundle, error);
        if (written) {
            fileRead = readWholeFile(pending, kMinBundleBytes, kMaxBundleFileBytes, file);
            // Removed whether or not the read succeeded, and still under the lock, so that it
            // cannot delete the staging file of another export.
            std::remove(pending.c_str());
        }
    }
    // Must be tested before fileRead, which keeps its initial OpenFailed when nothing was written
    // and would hide the text in error.
    if (!written) {
        logEvent(state, "branding export failed: " + error);
        textReply(socket, 500, "Internal Server Error", error);
        return;
    }
    if (fileRead == FileRead::ReadFailed) {
        textReply(socket, 500, "Internal Server Error", "Could not read exported branding.config.");
        return;
    }
    if (fileRead != FileRead::Done) {
        textReply(socket, 500, "Internal Server Error", "Could not prepare branding.config.");
        return;
    }
    logEvent(state, "branding config exported: " + std::to_string(file.size()) + " bytes");
    reply(socket, 200, "OK", "application/octet-stream", file);
}

// Stores the uploaded image as the pending logo. Neither this nor storeFrame raises the update
// flag; a later saveNames or a completed import does.
void storeLogo(State& state, int socket, const Request& request) {
    // The declared length can stand for the body's size because route calls a handler only after
    // receiveBody has delivered exactly that many bytes.
    if (request.contentLength < kMinImageBytes || request.contentLength > kMaxLogoBytes) {
        logEvent(state, "logo upload rejected: invalid size");
        textReply(socket, 400, "Bad Request", "Logo must be 8 MB or smaller.");
        return;
    }
    if (!isPng(request.body) && !isJpeg(request.body)) {
        logEvent(state, "logo upload rejected: invalid image signature");
        textReply(socket, 415, "Unsupported Media Type", "Choose a valid PNG or JPEG logo.");
        return;
    }
    FileWrite written = FileWrite::OpenFailed;
    {
        const std::lock_guard<std::mutex> alone(state.files);
        written = writePendingLogo(state.dataDir, request.body);
    }
    switch (written) {
        case FileWrite::OpenFailed:
            logEvent(state, "logo upload failed: pending file open failed");
            textReply(socket, 500, "Internal Server Error", "Could not open logo file on the SD card.");
            return;
        // Past the opening of the file, the client gets one message for whichever stage failed.
        case FileWrite::WriteFailed:
        case FileWrite::FinishFailed:
        case FileWrite::CheckFailed:
            logEvent(state, "logo upload failed: pending file write failed");
            textReply(socket, 500, "Internal Server Error", "Could not store logo on the SD card.");
            return;
        case FileWrite::Done:
            break;
    }
    logEvent(state, "logo uploaded: " + std::to_string(request.body.size()) + " bytes");
    textReply(socket, 200, "OK", "Logo received.");
}

// digit is the character from the path, which loadingDigit has already limited to '0' through '7'.
void storeFrame(State& state, int socket, const Request& request, char digit) {
    if (request.contentLength < kMinImageBytes || request.contentLength > kMaxFrameBytes) {
        textReply(socket, 400, "Bad Request", "Loading frame is too large.");
        return;
    }
    // Unlike the logo, a loading frame may not be a JPEG.
    if (!isPng(request.body)) {
        textReply(socket, 415, "Unsupported Media Type", "Loading frames must be PNG images.");
        return;
    }
    FileWrite written = FileWrite::OpenFailed;
    {
        const std::lock_guard<std::mutex> alone(state.files);
        // Turns the character into the frame number: '5' - '0' is 5.
        written = writePendingFrame(state.dataDir, digit - '0', request.body);
    }
    switch (written) {
        case FileWrite::OpenFailed:
            textReply(socket, 500, "Internal Server Error", "Could not save loading frame.");
            return;
        case FileWrite::WriteFailed:
        case FileWrite::FinishFailed:
        case FileWrite::CheckFailed:
            textReply(socket, 500, "Internal Server Error", "Could not write loading frame.");
            return;
        case FileWrite::Done:
            break;
    }
    logEvent(state, std::string("loading frame uploaded: ") + digit);
    textReply(socket, 200, "OK", "Frame received.");
}

// Checks a whole bundle before changing anything: the body is staged in a file, readConfig parses
// it, and the names and the logo are examined. Only then are the logo and the names written as a
// pair.
void importBundle(State& state, int socket, const Request& request) {
    if (request.contentLength < kMinBundleBytes || request.contentLength > kMaxContentLength) {
        textReply(socket, 400, "Bad Request", "Branding file size is invalid.");
        return;
    }
    const std::string pending = base::join(state.dataDir, "branding-import.pending.config");
    Bundle bundle;
    std::string error;
    bool read = false;
    FileWrite staged = FileWrite::OpenFailed;
    {
        // The staging file has one name: one import writes, reads and removes it at a time.
        const std::lock_guard<std::mutex> alone(state.files);
        staged = replaceFile(pending, request.body);
        if (staged == FileWrite::Done) {
            read = readConfig(pending, bundle, error);
            std::remove(pending.c_str());
        }
    }
    // Looked at before read, which is also false when staging failed and would then send an error
    // text that readConfig never set.
    switch (staged) {
        case FileWrite::OpenFailed:
            textReply(socket, 500, "Internal Server Error", "Could not open a temporary branding file.");
            return;
        case FileWrite::WriteFailed:
        case FileWrite::FinishFailed:
        case FileWrite::CheckFailed:
            textReply(socket, 500, "Internal Server Error", "Could not store the branding file.");
            return;
        case FileWrite::Done:
            break;
    }
    if (!read) {
        logEvent(state, "branding import rejected: " + error);
        textReply(socket, 400, "Bad Request", error);
        return;
    }
    const Names imported{bundle.app, bundle.singular, bundle.plural};
    // namesRefusal returns the text for the client, and an empty string means the names are
    // accepted. saveNames uses it the same way with its own labels.
    if (const std::string refusal = namesRefusal(imported, kBundleLabels); !refusal.empty()) {
        textReply(socket, 400, "Bad Request", refusal);
        return;
    }
    // Only a view; bundle stays alive and unchanged until the logo has been written.
    const std::string_view logo = asText(bundle.logo);
    if (!isPng(logo) && !isJpeg(logo)) {
        textReply(socket, 415, "Unsupported Media Type", "Branding config must contain a PNG or JPEG logo.");
        return;
    }
    FileWrite logoWritten = FileWrite::OpenFailed;
    FileWrite namesWritten = FileWrite::OpenFailed;
    {
        // The logo and the names go together, and the flag only after both.
        const std::lock_guard<std::mutex> alone(state.files);
        // The logo goes first because it can be taken back: if the names then fail,
        // removePendingLogo leaves no new logo waiting beside the old names.
        logoWritten = writePendingLogo(state.dataDir, logo);
        if (logoWritten == FileWrite::Done) {
            namesWritten = writeNames(state.dataDir, imported);
            if (namesWritten == FileWrite::Done) raiseUpdate(state);
            else removePendingLogo(state.dataDir);
        }
    }
    // The order of the two switches matters. When the logo failed, namesWritten still holds its
    // initial OpenFailed and would blame the settings file.
    switch (logoWritten) {
        case FileWrite::OpenFailed:
            textReply(socket, 500, "Internal Server Error", "Could not stage the title logo.");
            return;
        case FileWrite::WriteFailed:
        case FileWrite::FinishFailed:
        case FileWrite::CheckFailed:
            textReply(socket, 500, "Internal Server Error", "Could not write the title logo.");
            return;
        case FileWrite::Done:
            break;
    }
    switch (namesWritten) {
        case FileWrite::OpenFailed:
            textReply(socket, 500, "Internal Server Error", "Could not open branding settings on the SD card.");
            return;
        case FileWrite::WriteFailed:
        case FileWrite::FinishFailed:
        case FileWrite::CheckFailed:
            textReply(socket, 500, "Internal Server Error", "Could not write branding settings to the SD card.");
            return;
        case FileWrite::Done:
            break;
    }
    logEvent(state, "branding config imported: " + std::to_string(request.contentLength) + " bytes");
    textReply(socket, 200, "OK", "Imported.");
}

void saveNames(State& state, int socket, const Request& request) {
    const std::map<std::string, std::string> form = fields(request.body);
    const auto field = [&form](const char* name) {
        const auto found = form.find(name);
        // A field the form did not send counts as empty, so namesRefusal alone decides what
        // becomes of it.
        return found == form.end() ? std::string() : found->second;
    };
    const Names saved{field("app"), field("singular"), field("plural")};
    if (const std::string refusal = namesRefusal(saved, kPortalLabels); !refusal.empty()) {
        textReply(socket, 400, "Bad Request", refusal);
        return;
    }
    FileWrite written = FileWrite::OpenFailed;
    {
        const std::lock_guard<std::mutex> alone(state.files);
        written = writeNames(state.dataDir, saved);
        // Set before the lock is released and only after a complete write, so a failed save does
        // not make the application reload.
        if (written == FileWrite::Done) raiseUpdate(state);
    }
    switch (written) {
        case FileWrite::OpenFailed:
            logEvent(state, "branding save failed: destination open failed");
            textReply(socket, 500, "Internal Server Error", "Could not open branding file on the SD card.");
            return;
        case FileWrite::WriteFailed:
            logEvent(state, "branding save failed: write failed");
            textReply(socket, 500, "Internal Server Error", "Could not write branding file to the SD card.");
            return;
        case FileWrite::FinishFailed:
        case FileWrite::CheckFailed:
            logEvent(state, "branding save failed: close/flush failed");
            textReply(socket, 500, "Internal Server Error", "Could not finish writing branding file to the SD card.");
            return;
        case FileWrite::Done:
            break;
    }
    logEvent(state, "branding settings saved");
    textReply(socket, 200, "OK", "Saved.");
}

// "/api/loading/" and one digit from 0 to 7; the digit, or 0 for any other path.
char loadingDigit(const std::string& path) {
    static constexpr std::string_view kPrefix = "/api/loading/";
    // The prefix is 13 characters, so only paths of exactly 14 go on: "/api/loading/3" gives '3',
    // while "/api/loading/12" gives 0.
    if (path.size() != kPrefix.size() + 1 || path.compare(0, kPrefix.size(), kPrefix) != 0) return 0;
    const char digit = path.back();
    // The result is the character, not its number, so frame '0' (code 48) stays distinct from the
    // 0 that means no match.
    return digit >= '0' && digit <= '7' ? digit : 0;
}

// The order of the tests is the access rule: what stands above the session check is open to a
// browser that has not paired, and what stands below needs the session. A new route belongs on the
// side that fits it.
void route(State& state, int socket, std::uint32_t peer, Request& request) {
    const std::string& method = request.method;
    const std::string& path = request.path;
    const bool get = method == "GET";
    const bool put = method == "PUT";
    const bool post = method == "POST";
    if (get && path == "/") {
        // A reference without a lock is enough, since start replaces the names only while no
        // worker is running.
        const Names& shown = names();
        reply(socket, 200, "OK", "text/html; charset=utf-8", page(shown.app, shown.singular, shown.plural));
        return;
    }
    if (get && path == "/favicon.ico") {
        reply(socket, 204, "No Content", "image/x-icon", "");
        return;
    }
    if (get && path == "/assets/font") {
        serveFont(state, socket);
        return;
    }
    if (get && path == "/api/health") {
        textReply(socket, 200, "OK", "Branding portal build: save-diagnostics-1");
        return;
    }
    if (post && path == "/api/connect") {
        // Pairing changes the session: one at a time. Its reply is a short text that the new
        // connection's socket buffer takes at once, so no client can stall it.
        const std::lock_guard<std::mutex> alone(state.session);
        pair(state, socket, peer, request.bearer);
        return;
    }
    // Decided from the head alone, under the session lock only as long as that takes: no body byte
    // of a request without the session is read, and a slow paired upload holds up nobody.
    std::string refusal;
    {
        const std::lock_guard<std::mutex> alone(state.session);
        // sessionRefusal reads the list of replaced tokens that pair changes, so it runs under the
        // same lock. An empty refusal is what marks success here, so sessionRefusal must always
        // return some text.
        if (!authorised(state, peer, request.bearer)) refusal = sessionRefusal(state, request.bearer);
    }
    if (!refusal.empty()) {
        textReply(socket, 403, "Forbidden", refusal);
        return;
    }
    // Runs for every request with a session, including a GET or an unknown path, so the handlers
    // below can count on a complete body.
    if (!receiveBody(socket, request)) {
        textReply(socket, 400, "Bad Request", kInvalidRequest);
        return;
    }
    if (get && path == "/api/status") {
        textReply(socket, 200, "OK", "{\"connected\":true}");
    } else if (get && path == "/api/config") {
        serveConfig(state, socket);
    } else if (get && path == "/api/bundle") {
        exportBundle(state, socket);
    } else if (put && path == "/api/logo") {
        storeLogo(state, socket, request);
    } else if (const char digit = put ? loadingDigit(path) : 0; digit != 0) {
        storeFrame(state, socket, request, digit);
    } else if (post && path == "/api/bundle") {
        importBundle(state, socket, request);
    } else if (post && path == "/api/config") {
        saveNames(state, socket, request);
    } else {
        // Also the answer for a known path with the wrong method, such as PUT on "/api/config".
        textReply(socket, 404, "Not Found", "Not found.");
    }
}

}  // namespace

std::string decode(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            // Both characters after "%" must exist; in "ab%4" the "%" and the "4" are copied as
            // they stand.
            out += ' ';
        } else if (c == '%' && text.size() - i > 2) {
            // Read like strtoul: leading blanks and a sign pass, the first non-digit ends it.
            const std::string digits(text.substr(i + 1, 2));
            // "%41" gives 'A', "%4g" gives 4 and "%zz" gives a zero byte. "%-1" is negated by
            // strtoul to the largest value, which the mask cuts to 0xFF.
            out += static_cast<char>(std::strtoul(digits.c_str(), nullptr, 16) & 0xFF);
            // Skips the two digits; the loop's own step passes the "%".
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::map<std::string, std::string> fields(std::string_view body) {
    std::map<std::string, std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = body.find('&', start);
        const std::string_view part = body.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        const std::size_t equals = part.find('=');
        // Splitting comes before decoding, so an encoded separator stays in its value: "app=A%26B"
        // gives "A&B". In "a=b=c" the value is "b=c".
        if (equals != std::string_view::npos) out[decode(part.substr(0, equals))] = decode(part.substr(equals + 1));
        // Tested after the part is handled so that the last one counts. An empty body is one part
        // without "=" and gives an empty map.
        if (end == std::string_view::npos) return out;
        start = end + 1;
    }
}

// Runs once for each connection, called by the function that start hands to the serving loop. It
// sends the reply itself and returns only how the loop should finish with the socket.
transfer::ServeLoop::After handle(State& state, transfer::Arrival& arrival) {
    const int socket = arrival.socket;
    Request request;
    std::string head;
    if (readHead(arrival, head, request) != Received::Whole) {
        textReply(socket, 400, "Bad Request", kInvalidRequest);
        // The client may still be sending what was refused; let it finish a little so that it
        // reads the reply instead of a reset connection.
        return transfer::ServeLoop::After::Drain;
    }
    // Comes before route so that it covers the public page and pairing as well as the paths that
    // need a session.
    if (transfer::foreignRequest(head, state.bindAddress, BrandingConfigServer::kPort)) {
        textReply(socket, 403, "Forbidden", transfer::kForeignText);
    } else {
        route(state, socket, arrival.peer, request);
    }
    // A reply sent before the body was read (a refusal from the head): the same bounded drain.
    return request.bodyPending() ? transfer::ServeLoop::After::Drain : transfer::ServeLoop::After::Close;
}

}  // namespace branding::portal
