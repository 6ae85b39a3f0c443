/*
 * Runs a small HTTP server through which a browser on the LAN sends a WAV file or a processed
 * photo to the app. start() builds the shared state and gives the serve loop a handler, which
 * parses each request, refuses foreign ones and routes the rest. Pairing trades the code for a
 * token tied to one peer address, and status and uploads need both. A stored upload raises a slot;
 * the app sees it through takeCompletedUpload, reads the files and calls finishCompletedUpload,
 * which frees the slot for the next upload.
 */
#include "transfer/audio_upload_server.h"

#include "base/paths.h"
#include "base/text.h"
#include "platform/desktop.h"
#include "transfer/http.h"
#include "transfer/pages.h"
#include "transfer/pairing_guard.h"
#include "transfer/serve_loop.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <new>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

// Shared by the serving workers and the app's calls. start() fills the plain text and number
// fields before the loop runs and they are only read afterwards, so they need no lock; the atomics
// are what changes while requests are served.
struct AudioUploadServer::ServerState {
    std::atomic<bool> connected{false};
    std::atomic<std::uint32_t> pairedAddress{0};  // written before connected is set
    // -1 while nothing waits for the app, 0 to 3 for an audio track and 4 for a photo.
    std::atomic<std::int32_t> completedSlot{-1};
    std::atomic<UploadStatus> status{UploadStatus::Idle};
    std::atomic<int> receiving{0};  // uploads whose body is arriving
    bool photoMode = false;
    std::string bindAddress;
    std::string uploadDir;
    std::string assetsDir;
    std::string noteName;
    std::string appName;
    std::string code;
    std::string token;
    std::uint64_t run = 0;
    // Several workers serve at once: pairing and the stores each run alone.
    std::mutex pairing;
    transfer::PairingGuard guard;  // counted under pairing
    std::mutex storing;
    transfer::ServeLoop loop;  // last, so that it stops before the fields it serves go
};

namespace {

using ServerState = AudioUploadServer::ServerState;

// A body goes from the socket to the file in pieces this large, written with one write() each.
constexpr std::size_t kBodyChunkBytes = 1 << 20;
// The length of the part storeUpload checks: "RIFF" at 0, four size bytes, "WAVE" at 8. It also
// limits the prefix receiveBody keeps.
constexpr std::uint64_t kMinWavBytes = 12;
constexpr std::uint64_t kMaxWavBytes = 33554432;
constexpr std::uint64_t kMaxEffectBytes = 3145728;
// 600 * 360 pixels of 4 bytes make 864000 bytes, and a photo body must have exactly this length.
constexpr std::uint64_t kPhotoBytes = 600 * 360 * 4;
constexpr std::uintmax_t kMaxFontBytes = 4194304;
constexpr int kPhotoSlot = 4;
// The reply to a head that cannot be read, whole or at all.
constexpr std::string_view kInvalidRequest = "Invalid HTTP request.";

// Shared by all servers in the process, so no two runs get the same number. The first run is 1,
// which leaves 0 for a stopped server.
std::atomic<std::uint64_t> lastRun{0};

// One served connection: whether the client announced a body that no route has read yet decides
// whether the socket is drained before it closes.
struct Connection {
    ServerState& state;
    int socket;
    std::uint32_t peer;
    bool bodyPending = false;
};

// When the head cannot be sent the body is not tried, as it would reach the client without its
// status line and length.
void respond(int socket, int status, std::string_view reason, std::string_view contentType,
             const void* body, std::size_t length, bool pagePolicy) {
    if (!transfer::sendAll(socket, transfer::responseHead(status, reason, contentType, length, pagePolicy))) return;
    transfer::sendAll(socket, body, length);
}

void respondText(int socket, int status, std::string_view reason, std::string_view text) {
    respond(socket, status, reason, transfer::kTextPlain, text.data(), text.size(), false);
}

// False for empty text or trailing characters, with value left untouched. A number too large for
// 64 bits comes out as the largest value, which the upload limits then refuse.
bool parseUnsigned(const std::string& text, std::uint64_t& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long parsed = std::strtoull(text.c_str(), &end, 10);
    if (*end != '\0') return false;
    value = parsed;
    return true;
}

// Both bounds are inclusive, and value is written only on success: with the limits 25 and 200,
// "200" passes and "201" does not.
bool parseSigned(const std::string& text, long low, long high, long& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || errno == ERANGE || parsed < low || parsed > high) return false;
    value = parsed;
    return true;
}

// The limit is tested after each chunk, so data outgrows 4 MiB by at most one chunk of 64 KiB.
// bytes changes only on success, and an empty file counts as a failure.
bool readFont(const std::string& path, std::vector<char>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    std::vector<char> data;
    char chunk[65536];
    bool ok = true;
    for (;;) {
        const std::size_t got = std::fread(chunk, 1, sizeof chunk, file);
        data.insert(data.end(), chunk, chunk + got);
        if (data.size() > kMaxFontBytes) { ok = false; break; }
        // A short read means the end of the file or an error, and ferror tells which.
        if (got < sizeof chunk) {
            ok = !std::ferror(file);
            break;
        }
    }
    std::fclose(file);
    if (!ok || data.empty()) return false;
    bytes = std::move(data);
    return true;
}

// write may take only part of the data, so the loop carries on from where it stopped. A result of
// 0 counts as failure, which keeps the loop from spinning.
bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t wrote = ::write(fd, data, size);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        data += wrote;
        size -= static_cast<std::size_t>(wrote);
    }
    return true;
}

// O_TRUNC lets a leftover file of the same name be reused without its old content.
int createFile(const std::string& path) { return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666); }

// Counts an upload as arriving for as long as it lives, for the app's "receiving" line.
struct Receiving {
    // Tied to scope so that each early return in receiveBody lowers the count again. A copy would
    // lower it twice, hence the deleted copy operations.
    explicit Receiving(ServerState& state) : count(state.receiving) { ++count; }
    ~Receiving() { --count; }
    Receiving(const Receiving&) = delete;
    Receiving& operator=(const Receiving&) = delete;
    std::atomic<int>& count;
};

// Streams the body to the file: first what came with the head, then the socket in large pieces,
// each filled by as many receives as it takes and written with one write(), under the body pace.
// prefix receives the first bytes for the container check. True when all `length` bytes were written.
bool receiveBody(Connection& c, int fd, std::string_view buffered, std::uint64_t length, std::string* prefix) {
    const Receiving arriving(c.state);
    // From here on the body is being read, so serveClient closes the connection instead of
    // draining it, even when the upload breaks off.
    c.bodyPending = false;
    // More bytes may have come with the head than the request declared; the surplus is not
    // written.
    const std::size_t first = static_cast<std::size_t>(std::min<std::uint64_t>(buffered.size(), length));
    // The prefix can span two pieces: with 5 bytes beside the head, the first chunk supplies the
    // other 7.
    auto keepPrefix = [prefix](const char* data, std::size_t size) {
        if (prefix && prefix->size() < kMinWavBytes) {
            prefix->append(data, std::min<std::size_t>(size, kMinWavBytes - prefix->size()));
        }
    };
    keepPrefix(buffered.data(), first);
    if (first > 0 && !writeAll(fd, buffered.data(), first)) return false;
    transfer::BodyReader reader(c.socket, length, first);
    if (reader.remaining() == 0) return true;
    const std::size_t chunkSize = static_cast<std::size_t>(std::min<std::uint64_t>(kBodyChunkBytes, reader.remaining()));
    const std::unique_ptr<char[]> chunk(new char[chunkSize]);
    while (reader.remaining() > 0) {
        // A body of 2.5 MiB with nothing buffered is written as 1, 1 and 0.5 MiB. Filling each
        // piece first keeps the number of writes independent of how the network splits the data.
        const std::size_t target = static_cast<std::size_t>(std::min<std::uint64_t>(chunkSize, reader.remaining()));
        std::size_t filled = 0;
        while (filled < target) {
            // Tested before each receive, so that stopping the server also ends an upload under
            // way. A receive that returns 0 comes back to this test.
            if (!c.state.loop.running()) return false;
            const long got = reader.receive(chunk.get() + filled, target - filled);
            if (got < 0) return false;
            filled += static_cast<std::size_t>(got);
        }
        keepPrefix(chunk.get(), filled);
        if (!writeAll(fd, chunk.get(), filled)) return false;
    }
    return true;
}

void publish(ServerState& state, int slot) {
    // The files are complete on disk; the app may read them as soon as it sees the slot.
    state.status.store(UploadStatus::Processing);
    // Raised after the status, because the app may answer as soon as it sees the slot. In the
    // other order, Processing could overwrite the result stored by finishCompletedUpload.
    state.completedSlot.store(slot);
}

// The body goes to a ".part" file and is renamed when complete, so the ".wav" name does not show a
// half-written upload. Track 2 uses audio-transfer-2 with three endings. The names are fixed, so
// the caller must hold the storing mutex.
void storeUpload(Connection& c, int track, std::string_view buffered, std::uint64_t length) {
    const std::string name = c.state.uploadDir + "/audio-transfer-" + std::string(1, static_cast<char>('0' + track));
    const std::string part = name + ".part";
    const std::string wav = name + ".wav";
    const std::string stale = name + ".stale";
    const int file = createFile(part);
    if (file < 0) {
        respondText(c.socket, 500, "Internal Server Error", "Could not save the upload.");
        return;
    }
    std::string prefix;
    if (!receiveBody(c, file, buffered, length, &prefix)) {
        ::close(file);
        std::remove(part.c_str());
        respondText(c.socket, 400, "Bad Request", "Upload was interrupted.");
        return;
    }
    // compare throws when its start lies beyond the text, so prefix must hold at least 8
    // characters. upload() ensures this by refusing bodies under 12 bytes. The four size bytes in
    // between are not looked at.
    if (prefix.compare(0, 4, "RIFF") != 0 || prefix.compare(8, 4, "WAVE") != 0) {
        ::close(file);
        std::remove(part.c_str());
        respondText(c.socket, 415, "Unsupported Media Type", "This file is not a valid WAV container.");
        return;
    }
    // close can report a write error that write itself did not, so its result decides whether the
    // file may be finalized.
    const bool closed = ::close(file) == 0;
    // An earlier ".wav" of the track is moved aside and removed only after the reply: freeing a
    // large file's cached pages takes a while, and the browser need not wait for it.
    const bool hadEarlier = std::rename(wav.c_str(), stale.c_str()) == 0;
    if (!closed || std::rename(part.c_str(), wav.c_str()) != 0) {
        std::remove(part.c_str());
        if (hadEarlier) std::remove(stale.c_str());
        respondText(c.socket, 500, "Internal Server Error", "Could not finalize the upload.");
        return;
    }
    // Published before the reply, so a browser that asks for the status right after it gets
    // "processing" and not the result of an earlier upload.
    publish(c.state, track);
    respondText(c.socket, 200, "OK", "WAV received by " + c.state.appName + ". Importing now.");
    if (hadEarlier) {
        // The whole body was read, so the half-close ends the reply for the browser at once.
        ::shutdown(c.socket, SHUT_WR);
        std::remove(stale.c_str());
    }
}

// The options travel in headers and the pixels in the body, so bad options are refused before a
// file is touched. The position limits, 300 across and 180 down in either direction, are half of
// the 600 by 360 canvas.
void storePhotoUpload(Connection& c, std::string_view buffered, std::uint64_t length,
                      const transfer::RequestHead& head) {
    long layer = 0, size = 0, x = 0, y = 0;
    const std::string mode = head.header("x-photo-mode");
    const std::string dither = head.header("x-photo-dither");
    const bool optionsOk = head.has("x-photo-mode") && head.has("x-photo-dither") &&
                           parseSigned(head.header("x-photo-layer"), 0, 3, layer) &&
                           parseSigned(head.header("x-photo-size"), 25, 200, size) &&
                           parseSigned(head.header("x-photo-x"), -300, 300, x) &&
                           parseSigned(head.header("x-photo-y"), -180, 180, y) &&
                           (mode == "color" || mode == "ink") && (dither == "none" || dither == "ordered");
    if (!optionsOk) {
        respondText(c.socket, 400, "Bad Request", "Photo options are invalid.");
        return;
    }
    // upload() has already matched the length; what is new here is that the bytes received with
    // the head may not exceed the photo.
    if (length != kPhotoBytes || buffered.size() > kPhotoBytes) {
        respondText(c.socket, 400, "Bad Request", "Processed photo has an invalid canvas size.");
        return;
    }
    const std::string pixels = base::join(c.state.uploadDir, "photo-transfer.rgba");
    const std::string options = base::join(c.state.uploadDir, "photo-transfer.cfg");
    const int file = createFile(pixels);
    if (file < 0) {
        respondText(c.socket, 500, "Internal Server Error", "Could not open the photo transfer file.");
        return;
    }
    bool ok = receiveBody(c, file, buffered, length, nullptr);
    // close stands first so that the descriptor is released even when receiving failed.
    ok = ::close(file) == 0 && ok;
    if (!ok) {
        std::remove(pixels.c_str());
        respondText(c.socket, 400, "Bad Request", "Photo upload was interrupted.");
        return;
    }
    // One value per line in a fixed order: layer, mode, dither, size, x, y. Whoever reads the file
    // depends on that order.
    const std::string lines = std::to_string(layer) + "\n" + mode + "\n" + dither + "\n" + std::to_string(size) +
                              "\n" + std::to_string(x) + "\n" + std::to_string(y) + "\n";
    const int cfg = createFile(options);
    bool saved = cfg >= 0 && writeAll(cfg, lines.data(), lines.size());
    if (cfg >= 0) saved = ::close(cfg) == 0 && saved;
    if (!saved) {
        std::remove(pixels.c_str());
        respondText(c.socket, 500, "Internal Server Error", "Could not save photo options.");
        return;
    }
    publish(c.state, kPhotoSlot);
    respondText(c.socket, 200, "OK", "Photo received by " + c.state.appName + ". Importing now.");
}

// The checks every upload passes before its body is read, in their order.
void upload(Connection& c, bool photo, const transfer::RequestHead& head, std::string_view buffered) {
    // One upload at a time, from the waiting-slot check until its slot is raised.
    const std::lock_guard<std::mutex> alone(c.state.storing);
    // The mutex is released once the slot is raised, so this test covers the time after it: a new
    // upload would overwrite files the app may still be reading. It ends with
    // finishCompletedUpload.
    if (c.state.completedSlot.load() >= 0) {
        respondText(c.socket, 409, "Conflict", "The previous upload is still being added in the app.");
        return;
    }
    // receiveBody counts down from a known length, which a chunked body does not give in advance.
    if (head.has("transfer-encoding")) {
        respondText(c.socket, 400, "Bad Request", "Chunked upload is not supported.");
        return;
    }
    std::uint64_t length = 0;
    const bool haveLength = parseUnsigned(head.header("content-length"), length);
    if (photo) {
        const std::string type = base::lowerAscii(head.header("content-type"));
        if (!haveLength || length != kPhotoBytes || type != "application/octet-stream") {
            respondText(c.socket, 413, "Payload Too Large", "Send a processed 600 by 360 RGBA photo.");
            return;
        }
        storePhotoUpload(c, buffered, length, head);
        return;
    }
    if (!haveLength || length < kMinWavBytes || length > kMaxWavBytes) {
        respondText(c.socket, 413, "Payload Too Large", "Choose a WAV under 32 MiB.");
        return;
    }
    const std::string track = head.header("x-audio-track");
    // The length is tested first so that track[0] exists. The digit also becomes part of the file
    // name, so nothing but 0 to 3 may pass.
    if (track.size() != 1 || track[0] < '0' || track[0] > '3') {
        respondText(c.socket, 400, "Bad Request", "Choose BGM or one of SE1-SE3.");
        return;
    }
    // A WAV of 5 MiB is accepted for track 0 but refused for tracks 1 to 3.
    if (track[0] != '0' && length > kMaxEffectBytes) {
        respondText(c.socket, 413, "Payload Too Large", "A sound-effect WAV must be under 3 MiB.");
        return;
    }
    // The generic binary type is let through as well, since storeUpload looks at the container
    // bytes anyway.
    const std::string type = base::lowerAscii(head.header("content-type"));
    if (type != "audio/wav" && type != "audio/x-wav" && type != "application/octet-stream") {
        respondText(c.socket, 415, "Unsupported Media Type", "Select a WAV audio file.");
        return;
    }
    storeUpload(c, track[0] - '0', buffered, length);
}

// The lock makes checking for a paired device and recording one a single step; without it two
// devices with the right code could both be told they are connected. The paired address itself may
// pair again and gets the same token.
void pair(Connection& c, const transfer::RequestHead& head) {
    ServerState& s = c.state;
    const std::lock_guard<std::mutex> alone(s.pairing);
    if (s.connected.load() && c.peer != s.pairedAddress.load()) {
        respondText(c.socket, 409, "Conflict", "Another device is already connected. Reopen Sound to pair again.");
        return;
    }
    // Asked before the code is compared, so an address that has used up its tries is refused even
    // with the right code.
    if (!s.guard.mayTry(c.peer)) {
        respondText(c.socket, 429, "Too Many Requests", "Too many incorrect codes. Reopen Sound for a new code.");
        return;
    }
    static constexpr std::string_view kScheme = "Bearer ";
    const std::string presented = head.header("authorization");
    if (!transfer::constantTimeEqual(presented, std::string(kScheme) + s.code)) {
        // Only what could have been the code is a guess; anything else could never pair.
        const bool guess = presented.compare(0, kScheme.size(), kScheme) == 0 &&
                           transfer::isPairingCode(std::string_view(presented).substr(kScheme.size()));
        // A missing header or another scheme is answered with 403 but does not use up a try.
        if (guess) s.guard.wrong(c.peer);
        respondText(c.socket, 403, "Forbidden", "Connection code is incorrect.");
        return;
    }
    // tokenAccepted reads these two without the lock, connected first, so a worker that sees true
    // also finds the address.
    s.pairedAddress.store(c.peer);
    s.connected.store(true);
    respondText(c.socket, 200, "OK", s.token);
}

// The token alone is not enough: the request must also come from the paired address. Both tests
// are worked out before they are combined, so the comparison runs for other addresses too.
bool tokenAccepted(const Connection& c, const transfer::RequestHead& head) {
    const ServerState& s = c.state;
    const bool fromPaired = s.connected.load() && c.peer == s.pairedAddress.load();
    const bool tokenMatches = transfer::constantTimeEqual(head.header("authorization"), "Bearer " + s.token);
    return fromPaired && tokenMatches;
}

void serveFont(const Connection& c) {
    std::vector<char> font;
    if (!readFont(c.state.assetsDir + "/fonts/interface.otf", font)) {
        respondText(c.socket, 404, "Not Found", "Asset not found.");
        return;
    }
    respond(c.socket, 200, "OK", "font/otf", font.data(), font.size(), false);
}

void serveStatus(const Connection& c) {
    switch (c.state.status.load()) {
        case UploadStatus::Imported: respondText(c.socket, 200, "OK", "imported"); return;
        case UploadStatus::Rejected: respondText(c.socket, 200, "OK", "rejected"); return;
        // Idle is answered as "processing" too, so the page sees a result only after the app has
        // given one.
        default: respondText(c.socket, 200, "OK", "processing"); return;
    }
}

void route(Connection& c, const transfer::RequestHead& head, std::string_view buffered) {
    const std::string& method = head.method;
    const std::string& path = head.path;
    if (method == "GET" && path == "/") {
        const std::string page =
            brandedPage(c.state.photoMode ? kPhotoPage : kSoundPage, c.state.noteName, c.state.appName);
        respond(c.socket, 200, "OK", "text/html; charset=utf-8", page.data(), page.size(), true);
        return;
    }
    if (method == "GET" && path == "/assets/font") {
        serveFont(c);
        return;
    }
    if (method == "POST" && path == "/api/connect") {
        pair(c, head);
        return;
    }
    const bool status = method == "GET" && path == "/api/status";
    const bool photo = method == "POST" && path == "/api/photo" && c.state.photoMode;
    const bool sound = method == "POST" && path == "/api/upload";
    // The page, the font and pairing are handled above because a browser needs them before it has
    // a token. Unknown paths get 404 here without a token check, and so does the photo path when
    // the server runs in sound mode.
    if (!status && !photo && !sound) {
        respondText(c.socket, 404, "Not Found", "Not found.");
        return;
    }
    if (!tokenAccepted(c, head)) {
        respondText(c.socket, 403, "Forbidden", "Connect to " + c.state.appName + " first.");
        return;
    }
    if (status) {
        serveStatus(c);
        return;
    }
    upload(c, photo, head, buffered);
}

transfer::ServeLoop::After serveClient(ServerState& state, transfer::Arrival& arrival) {
    const int socket = arrival.socket;
    Connection c{state, socket, arrival.peer};
    // headEnd lies just past the blank line that ends the head, and the 4 removed bytes are that
    // line's two CR LF pairs. With headEnd 200, the head is bytes 0 to 195 and the body starts at
    // 200. Both views point into arrival.buffer, which must not change while they are used.
    const std::string_view rawHead = std::string_view(arrival.buffer).substr(0, arrival.headEnd - 4);
    transfer::RequestHead head;
    switch (transfer::parseRequestHead(rawHead, head)) {
        case transfer::HeadError::Version:
            respondText(socket, 400, "Bad Request", "Invalid HTTP version.");
            return transfer::ServeLoop::After::Close;
        case transfer::HeadError::Header:
            respondText(socket, 400, "Bad Request", "Malformed request header.");
            return transfer::ServeLoop::After::Close;
        case transfer::HeadError::None:
            break;
    }
    const std::string_view buffered = std::string_view(arrival.buffer).substr(arrival.headEnd);
    std::uint64_t length = 0;
    const bool ambiguous = transfer::ambiguousLength(rawHead);
    // With a length of 5000 and 1200 bytes buffered, a body is still on its way; with 800 of 800
    // it is not. An ambiguous or chunked body has no usable length, so it counts as pending.
    c.bodyPending = ambiguous || head.has("transfer-encoding") ||
                    (parseUnsigned(head.header("content-length"), length) && length > buffered.size());
    if (ambiguous) {
        respondText(socket, 400, "Bad Request", kInvalidRequest);
    } else if (transfer::foreignRequest(rawHead, state.bindAddress, AudioUploadServer::kPort)) {
        respondText(socket, 403, "Forbidden", transfer::kForeignText);
    } else {
        route(c, head, buffered);
    }
    // A reply sent before the body was read (a refused upload): let the browser finish sending a
    // small body so that it reads the reply instead of a reset connection.
    return c.bodyPending ? transfer::ServeLoop::After::Drain : transfer::ServeLoop::After::Close;
}

}  // namespace

AudioUploadServer::~AudioUploadServer() { stop(); }

// Stops an earlier run first, which also frees the port for the new one. state is set only once
// the loop has started, so after a failure the server counts as stopped and error holds the
// reason.
bool AudioUploadServer::start(const std::string& bindAddress, const std::string& uploadDir,
                              const std::string& assetsDir, const std::string& code, std::string& error,
                              bool photoMode, const std::string& noteName, const std::string& appName) {
    stop();
    if (!transfer::initialize() || !transfer::isPairingCode(code) || uploadDir.empty()) {
        error = "Invalid upload server configuration.";
        return false;
    }
    ServerState* fresh = nullptr;
    try {
        fresh = new ServerState{};
        fresh->bindAddress = bindAddress;
        fresh->uploadDir = uploadDir;
        fresh->assetsDir = assetsDir;
        fresh->code = code;
        fresh->noteName = noteName;
        fresh->appName = appName.empty() ? std::string("Tamberlino Studio") : appName;
        fresh->run = ++lastRun;
    } catch (const std::bad_alloc&) {
        delete fresh;
        error = "Not enough memory to open the sound server.";
        return false;
    }
    fresh->photoMode = photoMode;

    unsigned char secret[32];
    // Fresh random bytes make the token of each run, so a page paired with an earlier run has to
    // connect again.
    if (!desktop::randomBytes(secret, sizeof secret)) {
        delete fresh;
        error = "Could not create a secure upload session.";
        return false;
    }
    fresh->token = base::hexText(secret, sizeof secret, false);

    // Holds the state pointer itself and not this, so workers can serve before state is assigned
    // below. The pointer must stay valid until the loop has stopped.
    const auto serve = [fresh](transfer::Arrival& arrival) { return serveClient(*fresh, arrival); };
    // Built once in advance and handed to the loop as a complete reply, with the length taken from
    // the same text.
    const std::string headFailure =
        transfer::responseHead(400, "Bad Request", transfer::kTextPlain, kInvalidRequest.size(), false) +
        std::string(kInvalidRequest);
    switch (fresh->loop.start(bindAddress, kPort, headFailure, serve)) {
        case transfer::ServeLoop::Failure::Socket:
            error = "Could not create the upload socket.";
            break;
        case transfer::ServeLoop::Failure::Listen:
            error = "Could not listen on " + bindAddress + ":" + std::to_string(kPort) + ".";
            break;
        case transfer::ServeLoop::Failure::Thread:
            error = "Could not start the upload service thread.";
            break;
        case transfer::ServeLoop::Failure::None:
            // From here on the object owns the state, and stop() deletes it.
            state = fresh;
            error.clear();
            return true;
    }
    delete fresh;
    return false;
}

// The loop must stop before the delete, because its workers use the state. Clearing the pointer
// makes a second call do nothing and lets the queries below answer as stopped.
void AudioUploadServer::stop() {
    if (!state) return;
    state->loop.stop();
    delete state;
    state = nullptr;
}

bool AudioUploadServer::isRunning() const { return state && state->loop.running(); }

bool AudioUploadServer::isConnected() const { return state && state->connected.load(); }

transfer::PairingLock AudioUploadServer::pairingLock() const {
    return state ? state->guard.lock() : transfer::PairingLock::None;
}

bool AudioUploadServer::isReceiving() const { return state && state->receiving.load() > 0; }

std::uint64_t AudioUploadServer::runNumber() const { return state ? state->run : 0; }

// Leaves the slot raised, so repeated calls report the same upload and further uploads get 409
// until finishCompletedUpload. slot becomes -1 when nothing waits and is left alone when the
// server is stopped.
bool AudioUploadServer::takeCompletedUpload(int& slot) {
    if (!state) return false;
    slot = state->completedSlot.load();
    return slot >= 0 && slot <= kPhotoSlot;
}

void AudioUploadServer::finishCompletedUpload(bool ok) {
    if (!state) return;
    // Stored before the slot is freed: a new upload may start as soon as the slot is -1, and a
    // later store would overwrite its Processing status.
    state->status.store(ok ? UploadStatus::Imported : UploadStatus::Rejected);
    state->completedSlot.store(-1);
}
