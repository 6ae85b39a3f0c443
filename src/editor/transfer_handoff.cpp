// The transfer page's uploads into the open note: a sound is installed in its track within the
// frame; a photo starts the layer conversion and keeps the server's slot taken until it ends.
#include <cstdio>

#include "app/app.h"
#include "base/paths.h"
#include "editor/photo_transfer.h"

namespace {

constexpr int kPhotoSlot = 4;
constexpr const char* kLocked = "That Tamberlino is locked.";

bool locked(const App& app) { return app.note.open && app.note.document.metadata.locked; }

void consumeSound(App& app, int slot) {
    const std::string path = base::join(app.importDir, "audio-transfer-" + std::to_string(slot) + ".wav");
    const std::string track = slot == 0 ? "BGM" : "SE" + std::to_string(slot);
    // A locked note must not change in memory only to fail at its save.
    const bool refused = locked(app);
    const bool ok = !refused && app.importAudioFile(path, track + " from PC", slot);
    app.audioMenu.eraseArmed = -1;
    std::remove(path.c_str());
    app.upload.server.finishCompletedUpload(ok);
    if (refused) app.upload.status = kLocked;
    else if (ok) app.upload.status = track + " added from your PC.";
    else app.upload.status = "That WAV could not be added. Check its duration and format.";
}

void consumePhoto(App& app) {
    if (app.photo.converting) return;  // the slot waits for the running conversion
    const std::string pixelsPath = base::join(app.importDir, "photo-transfer.rgba");
    const std::string optionsPath = base::join(app.importDir, "photo-transfer.cfg");
    const bool usable = app.note.open && app.editor.frame < app.note.document.frames.size();
    const bool refused = usable && locked(app);
    int layer = -1;
    if (!usable || refused || !editor::readTransferPhoto(pixelsPath, optionsPath, app.photo.pixels, layer)) {
        // Nothing of a refused photo stays behind, on disk or in memory.
        app.photo.pixels.clear();
        app.photo.pixels.shrink_to_fit();
        std::remove(pixelsPath.c_str());
        std::remove(optionsPath.c_str());
        app.upload.server.finishCompletedUpload(false);
        app.upload.status = refused ? kLocked : "That image could not be imported.";
        return;
    }
    app.photo.layer = layer;
    app.upload.photoRun = app.upload.server.runNumber();
    app.beginPhotoConversion(false);
    app.upload.status = "Adding image to your Tamberlino\xE2\x80\xA6";
}

}  // namespace

void App::consumeAudioUpload() {
    // Once a browser has paired, the line says what to do next instead of asking for the code.
    if (upload.status == kEnterCodeStatus && upload.server.isConnected()) {
        upload.status = upload.photoMode ? "Connected. Choose a picture on the other device and upload it."
                                         : "Connected. Choose a sound on the other device and upload it.";
    }
    int slot = -1;
    if (!upload.server.takeCompletedUpload(slot)) return;
    if (slot == kPhotoSlot) consumePhoto(*this);
    else consumeSound(*this, slot);
}
