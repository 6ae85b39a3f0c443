// Taking up what the branding portal saved: the names are checked (they apply at the next start), a
// pending title logo is installed, and eight pending loading frames replace the busy indicator's
// frames at once. The portal's thread only writes files and raises its flag; this runs on the main
// thread once the flag is taken.
#include <array>
#include <fstream>

#include "app/app.h"
#include "branding/branding_files.h"
#include "branding/bundle.h"

namespace {

constexpr std::uint64_t kMinFrameBytes = 9;
constexpr std::uint64_t kMaxFrameBytes = 131072;
constexpr int kFrameSide = 64;

bool canOpen(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return static_cast<bool>(file);
}

bool isBrandingName(TextEntryKind kind) {
    return kind == TextEntryKind::AppName || kind == TextEntryKind::SingularNoteName ||
           kind == TextEntryKind::PluralNoteName;
}

// A failure of the pick-up: the status line, and the toast too.
void fail(App& app, const std::string& message) {
    app.portal.status = message;
    app.setToast(message);
}

// A loaded frame of exactly 64 by 64 pixels, or null.
SDL_Texture* loadFrame(App& app, const std::string& path) {
    SDL_Texture* texture = app.loadBrandingLogo(path);
    int w = 0;
    int h = 0;
    if (texture != nullptr && (SDL_QueryTexture(texture, nullptr, nullptr, &w, &h) != 0 || w != kFrameSide ||
                               h != kFrameSide)) {
        destroyTexture(texture);
        return nullptr;
    }
    return texture;
}

bool installPendingLogo(App& app) {
    const std::string pending = branding::pendingLogoFile(app.dataDir);
    if (!canOpen(pending)) return true;
    SDL_Texture* test = app.loadBrandingLogo(pending);
    if (test == nullptr) {
        fail(app, "The uploaded logo could not be decoded.");
        return false;
    }
    destroyTexture(test);
    std::string bytes;
    switch (branding::readWholeFile(pending, 1, branding::kMaxLogoBytes, bytes)) {
    case branding::FileRead::OpenFailed: fail(app, "The uploaded logo could not be opened."); return false;
    case branding::FileRead::BadSize: fail(app, "The uploaded logo has an invalid size."); return false;
    case branding::FileRead::ReadFailed: fail(app, "The uploaded logo could not be read."); return false;
    case branding::FileRead::Done: break;
    }
    // The written file must load before it replaces the installed logo.
    const auto loads = [&app](const std::string& written) {
        SDL_Texture* texture = app.loadBrandingLogo(written);
        if (texture == nullptr) return false;
        destroyTexture(texture);
        return true;
    };
    switch (branding::writeLogo(app.dataDir, bytes, loads)) {
    case branding::FileWrite::OpenFailed: fail(app, "The title logo could not be opened on the SD card."); return false;
    case branding::FileWrite::WriteFailed:
    case branding::FileWrite::FinishFailed:
        fail(app, "The title logo could not be written to the SD card.");
        return false;
    case branding::FileWrite::CheckFailed:
        fail(app, "The title logo could not be verified after saving.");
        return false;
    case branding::FileWrite::Done: break;
    }
    branding::removePendingLogo(app.dataDir);
    // The title screen keeps its logo until the next start.
    app.branding.logoPath = branding::logoFile(app.dataDir);
    return true;
}

// All eight pending frames or none: a partial upload would mix old and new frames in the busy
// indicator, so it is left pending and nothing is installed.
bool installPendingFrames(App& app) {
    std::array<std::string, branding::kFrameCount> frames;
    int present = 0;
    for (int i = 0; i < branding::kFrameCount; ++i) {
        const std::string pending = branding::pendingFrameFile(app.dataDir, i);
        if (!canOpen(pending)) continue;
        ++present;
        switch (branding::readWholeFile(pending, kMinFrameBytes, kMaxFrameBytes, frames[static_cast<std::size_t>(i)])) {
        case branding::FileRead::BadSize: fail(app, "A loading frame has an invalid size."); return false;
        case branding::FileRead::OpenFailed:
        case branding::FileRead::ReadFailed: fail(app, "Could not read the loading animation."); return false;
        case branding::FileRead::Done: break;
        }
        SDL_Texture* test = app.loadBrandingLogo(pending);
        if (test == nullptr) {
            fail(app, "A loading frame could not be decoded.");
            return false;
        }
        int w = 0;
        int h = 0;
        SDL_QueryTexture(test, nullptr, nullptr, &w, &h);
        destroyTexture(test);
        if (w != kFrameSide || h != kFrameSide) {
            fail(app, "Loading frames must be 64 by 64 pixels.");
            return false;
        }
    }
    if (present == 0) return true;
    if (present < branding::kFrameCount) {
        fail(app, "The loading animation upload is incomplete.");
        return false;
    }

    // Each written frame is loaded before any old one is replaced; these become the new slots.
    std::array<SDL_Texture*, branding::kFrameCount> loaded{};
    const auto load = [&app, &loaded](int index, const std::string& written) {
        loaded[static_cast<std::size_t>(index)] = loadFrame(app, written);
        return loaded[static_cast<std::size_t>(index)] != nullptr;
    };
    const branding::FileWrite written = branding::writeFrames(app.dataDir, frames, load);
    if (written != branding::FileWrite::Done) {
        for (SDL_Texture* texture : loaded) {
            if (texture != nullptr) destroyTexture(texture);
        }
        fail(app, written == branding::FileWrite::OpenFailed ? "Could not open a loading frame on the SD card."
                                                             : "Could not save the loading animation.");
        return false;
    }
    for (int i = 0; i < branding::kFrameCount; ++i) {
        if (app.loading.frames[i] != nullptr && app.loading.ownsFrame[i]) destroyTexture(app.loading.frames[i]);
        app.loading.frames[i] = loaded[static_cast<std::size_t>(i)];
        app.loading.ownsFrame[i] = true;
        branding::removePendingFrame(app.dataDir, i);
    }
    return true;
}

void pickUp(App& app) {
    std::vector<std::string> lines;
    if (!branding::readNameLines(app.dataDir, lines) || lines.size() < 3) {
        app.portal.status = "Branding file could not be loaded.";
        return;
    }
    branding::Names names;
    if (!branding::namesComplete(lines, names)) {
        app.portal.status = "Branding values are invalid.";
        return;
    }
    // They apply at the next start; until then the dialog and every change start from them.
    app.branding.saved = names;
    if (!installPendingLogo(app) || !installPendingFrames(app)) return;
    app.portal.status = "Branding saved. Restart the app for changes to apply.";
    if (app.modal == Modal::CustomBranding) app.setToast(app.portal.status);
}

}  // namespace

void App::consumeBrandingConfig() {
    if (portal.server.takeConfigUpdate()) pickUp(*this);
}

void App::stopUnseenBrandingPortal() {
    // The code on screen is what admits a browser: with no branding dialog left to show it, the
    // portal must not stay bound.
    const bool shown = modal == Modal::CustomBranding || (modal == Modal::TextEntry && isBrandingName(textEntry.kind));
    if (!shown && portal.server.isRunning()) stopBrandingPortal();
}
