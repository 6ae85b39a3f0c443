/*
 * Runs a real App without a screen or sound device and drives it step by step. The constructor
 * puts the service table in place before the App is built, then sets the drivers, clock and seams
 * before start calls init. Input goes through SDL's queue and is taken by the next frame; pictures
 * are read from the renderer between frame and present. The reported data folder and LAN address
 * are process-wide, so all harnesses share them.
 */
#include "support/app_harness.h"

#include <SDL_image.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/native.h"
#include "support/loopback_client.h"


namespace {

// The service table holds plain function pointers, which cannot capture a harness, so the value
// lives in a static. Being local to the function, it is built on first use and can be set before
// any harness exists.
std::string& reportedDataDir() {
    static std::string folder;
    return folder;
}

std::string& reportedLanAddress() {
    static std::string address;
    return address;
}

// Requests leave only for a loopback test service; anything else fails at once instead of
// resolving the configured host names on the network.
bool loopbackRequest(const std::string& host, const std::string& method, const std::string& path,
                     const std::string& headers, const std::vector<std::uint8_t>& body,
                     std::vector<std::uint8_t>& response, int& status, std::string& error,
                     std::string* responseHeaders) {
    // On a refusal only error is written; response and status keep the caller's values.
    if (!desktop::native::httpsTestTargetIsLoopback()) {
        error = "No network in tests.";
        return false;
    }
    return desktop::native::request(host, method, path, headers, body, response, status, error, responseHeaders);
}

bool loopbackBoundedRequest(const std::string& host, const std::string& method, const std::string& path,
                            const std::string& headers, const std::vector<std::uint8_t>& body,
                            const desktop::RequestLimits& limits, std::vector<std::uint8_t>& response, int& status,
                            std::string& error) {
    if (!desktop::native::httpsTestTargetIsLoopback()) {
        error = "No network in tests.";
        return false;
    }
    return desktop::native::boundedRequest(host, method, path, headers, body, limits, response, status, error);
}

desktop::Services harnessServices() {
    desktop::Services table{};
    // The lambda reads the stored folder at each call, so a later reportDataDir takes effect
    // without a new table.
    table.dataDirectory = []() { return reportedDataDir(); };
    table.lanAddress = []() { return reportedLanAddress(); };
    table.request = loopbackRequest;
    table.boundedRequest = loopbackBoundedRequest;
    return table;
}

}  // namespace

void AppHarness::reportDataDir(const std::string& folder) { reportedDataDir() = folder; }

void AppHarness::reportLanAddress(const std::string& address) { reportedLanAddress() = address; }

AppHarness::AppHarness() : AppHarness(std::string()) {}

// Members are initialised in the order of their declaration: folder_ has to exist before dataDir_
// can take its path, and services_ has to be active before the App is constructed.
AppHarness::AppHarness(const std::string& dataDir)
    : dataDir_(dataDir.empty() ? folder_.path().string() : dataDir), services_(harnessServices()),
      app_(std::make_unique<App>()) {
    // Set by the harness only: the program itself never chooses drivers.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    reportDataDir(dataDir_);
    // Clears an address that an earlier harness in this process may have left.
    reportLanAddress("");
    app_->seams.manualClock = true;
    app_->seams.ticks = 1000;
    app_->seams.assetDir = ASSET_SOURCE_DIR;
    app_->seams.softwareRenderer = true;
    app_->seams.cuePlayed = [this](const std::string& cue, int channel) { played.emplace_back(cue, channel); };
}

// The App goes first, while the service table and the temporary folder still exist; those members
// are destroyed after this body.
AppHarness::~AppHarness() {
    app_->shutdown();
    app_.reset();
}

bool AppHarness::start() {
    started_ = app_->init(0, nullptr);
    // Tests look at the library right after the start, as the program's first input does.
    if (started_) app_->finishLibraryScan(true);
    return started_;
}

// Stops short of presenting, because SDL treats the back buffer as invalid after a present and the
// picture could no longer be read reliably.
void AppHarness::frame() {
    app_->poll();
    app_->update();
    app_->drawFrame();
}

void AppHarness::present() { app_->presentFrame(); }

// Makes up to 20 tries, each with a new address reported before the request. Success needs both
// serverStart.ok and the running server that belongs to the task. The last address tried stays
// reported even when the result is empty.
std::string AppHarness::startLanServer(ServerStartTask task) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        const std::string address = loopback::randomAddress();
        reportLanAddress(address);
        app_->requestServerStart(task);
        frame();
        present();
        const bool running = task == ServerStartTask::BrandingPortal ? app_->portal.server.isRunning()
                                                                     : app_->upload.server.isRunning();
        if (app_->serverStart.ok && running) return address;
    }
    return "";
}

void AppHarness::push(SDL_Event event) { SDL_PushEvent(&event); }

namespace {

SDL_Event leftButton(Uint32 type, int x, int y) {
    SDL_Event event{};
    event.type = type;
    event.button.button = SDL_BUTTON_LEFT;
    // An SDL button event tells press from release in both type and state, so the two are kept in
    // step.
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.button.x = x;
    event.button.y = y;
    return event;
}

}  // namespace

void AppHarness::mouseDown(int x, int y) { push(leftButton(SDL_MOUSEBUTTONDOWN, x, y)); }

void AppHarness::mouseUp(int x, int y) { push(leftButton(SDL_MOUSEBUTTONUP, x, y)); }

void AppHarness::mouseMove(int x, int y) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    // The mask says the left button is held, so the motion reads as a drag whether or not
    // mouseDown came before.
    event.motion.state = SDL_BUTTON_LMASK;
    push(event);
}

void AppHarness::click(int x, int y) {
    mouseDown(x, y);
    mouseUp(x, y);
}

void AppHarness::key(SDL_Keycode keycode, bool down, Uint16 mods, bool repeat) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.sym = keycode;
    event.key.keysym.mod = mods;
    push(event);
}

std::vector<std::uint8_t> AppHarness::pixels() {
    std::vector<std::uint8_t> bytes(1280 * 720 * 4);
    // ABGR8888 names a packed 32-bit value; on a little-endian machine its bytes lie in memory as
    // R, G, B, A. A row is 1280 * 4 = 5,120 bytes.
    SDL_RenderReadPixels(app_->renderer, nullptr, SDL_PIXELFORMAT_ABGR8888, bytes.data(), 1280 * 4);
    return bytes;
}

SDL_Color AppHarness::pixel(int x, int y) {
    // Starts zeroed, so a read that writes nothing gives transparent black.
    std::uint8_t rgba[4] = {};
    const SDL_Rect rect{x, y, 1, 1};
    SDL_RenderReadPixels(app_->renderer, &rect, SDL_PIXELFORMAT_ABGR8888, rgba, 4);
    return {rgba[0], rgba[1], rgba[2], rgba[3]};
}

std::set<std::string> AppHarness::drawnTexts() const {
    std::set<std::string> texts;
    for (const auto& entry : app_->textCache) {
        std::size_t at = 0;
        // Moves to the third colon: in "ab:1:2:Go: now" the position goes 2, 4, 6 and the text is
        // "Go: now", its own colon kept. A key with too few colons is skipped.
        for (int colon = 0; colon < 3 && at != std::string::npos; ++colon) at = entry.first.find(':', at + 1);
        if (at != std::string::npos) texts.insert(entry.first.substr(at + 1));
    }
    return texts;
}

void AppHarness::forgetDrawnTexts() {
    // Clearing the map does not free SDL textures, so they are destroyed first.
    for (auto& entry : app_->textCache) SDL_DestroyTexture(entry.second);
    app_->textCache.clear();
}

std::string AppHarness::screenshot(const std::string& name) {
    std::vector<std::uint8_t> bytes = pixels();
    const std::filesystem::path folder = std::filesystem::path(TEST_BUILD_DIR) / "screenshots";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / (name + ".png")).string();
    // The surface borrows the bytes instead of copying them, so the vector has to outlive it.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(bytes.data(), 1280, 720, 32, 1280 * 4,
                                                              SDL_PIXELFORMAT_ABGR8888);
    if (surface == nullptr) return "";
    const bool saved = IMG_SavePNG(surface, path.c_str()) == 0;
    SDL_FreeSurface(surface);
    return saved ? path : "";
}

std::vector<std::string> AppHarness::logLines() const {
    std::vector<std::string> lines;
    // A log that cannot be opened gives an empty list, as the first getline fails.
    std::ifstream file(dataDir_ + "/startup.log");
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
}
