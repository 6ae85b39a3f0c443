// Starting the LAN servers from their dialogs: the LAN address, a fresh pairing code, the server
// and the texts the dialogs show. It runs on the UI thread; the frame update announces the result
// one frame later.
#include "app/app.h"
#include "platform/desktop.h"
#include "transfer/pairing_guard.h"
#include "transfer/pairing_code.h"

namespace {

constexpr const char* kNoNetwork = "Connect this PC to a private local network first.";
// The colour of a refusal, as the danger pills have it.
constexpr SDL_Color kLockedInk{218, 47, 57, 255};

// The LAN address and a fresh pairing code; false, with the reason in status, when either is missing.
bool addressAndCode(std::string& status, const char* codeFailure, std::string& lan, std::string& code) {
    lan = desktop::lanAddress();
    if (lan.empty()) {
        status = kNoNetwork;
        return false;
    }
    const auto random = [](void* buffer, std::size_t count) { return desktop::randomBytes(buffer, count); };
    if (!transfer::makePairingCode(random, code)) {
        status = codeFailure;
        return false;
    }
    return true;
}

std::string pageAddress(const std::string& lan, std::uint16_t port) {
    return "http://" + lan + ":" + std::to_string(port);
}

bool startPortal(App& app) {
    if (app.portal.server.isRunning()) return true;  // the code already shown stays valid
    std::string lan;
    std::string code;
    if (!addressAndCode(app.portal.status, "Could not create a secure connection code.", lan, code)) return false;
    std::string error;
    if (!app.portal.server.start(lan, app.dataDir, app.assetDir, code, error, app.branding.appName,
                                 app.branding.noteWord, app.branding.notesWord)) {
        app.portal.status = error.empty() ? "Could not start the branding portal." : error;
        return false;
    }
    app.portal.code = code;
    app.portal.address = pageAddress(lan, BrandingConfigServer::kPort);
    app.portal.status = kEnterCodeStatus;
    return true;
}

bool startTransferPage(App& app, bool photo) {
    if (app.upload.server.isRunning()) {
        if (app.upload.photoMode == photo) return true;
        // The announcement shows this line, so it must say why nothing started.
        app.upload.status = app.upload.photoMode ? "The transfer page is already open for photos."
                                                 : "The transfer page is already open for sounds.";
        return false;
    }
    std::string lan;
    std::string code;
    if (!addressAndCode(app.upload.status, "Could not create a secure upload code.", lan, code)) return false;
    std::string error;
    if (!app.upload.server.start(lan, app.importDir, app.assetDir, code, error, photo, app.branding.noteWord,
                                 app.branding.appName)) {
        app.upload.status = error.empty() ? "Could not start the local upload page." : error;
        return false;
    }
    app.upload.code = code;
    app.upload.address = pageAddress(lan, AudioUploadServer::kPort);
    app.upload.photoMode = photo;
    app.upload.status = kEnterCodeStatus;
    return true;
}

}  // namespace

void App::requestServerStart(ServerStartTask task) {
    if (serverStart.pending || task == ServerStartTask::None) return;
    serverStart.task = task;
    serverStart.pending = true;
    serverStart.ok = false;
    serverStart.done.store(false, std::memory_order_relaxed);
    beginLoading();
    serverStart.ok = task == ServerStartTask::BrandingPortal ? startPortal(*this)
                                                             : startTransferPage(*this, task == ServerStartTask::PhotoPage);
    serverStart.done.store(true, std::memory_order_release);
}

void App::renewPairingCode(ServerStartTask task) {
    if (serverStart.pending || task == ServerStartTask::None) return;
    // A new code is a new run of the server, whose counts of wrong codes start again; a browser
    // that was paired pairs again with the new code.
    if (task == ServerStartTask::BrandingPortal) {
        portal.server.stop();
        portal.address.clear();
        portal.code.clear();
    } else {
        upload.server.stop();
        upload.address.clear();
        upload.code.clear();
    }
    requestServerStart(task);
}

bool App::pairingLockNotice(transfer::PairingLock lock, ServerStartTask task, SDL_Rect line, SDL_Rect button,
                            bool centred) {
    if (lock == transfer::PairingLock::None) return false;
    const char* said = lock == transfer::PairingLock::Everyone ? "Pairing locked after too many wrong codes."
                                                               : "A device was locked out.";
    if (centred) centered(said, line.x, line.y, line.w, line.h + 10, line.h, kLockedInk, false);
    else text(said, line.x, line.y, line.h, kLockedInk, false, line.w);
    if (pill("New code", button, false, 16, !serverStart.pending, "button_on")) renewPairingCode(task);
    return true;
}
