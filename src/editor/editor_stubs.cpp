// Minimal stand-ins for the editor's App entry points until the editor lands; each does the least
// its callers rely on.
#include "app/app.h"

void App::closeAudioMenu() {
    consumeAudioUpload();
    if (audioOpen) Mix_HaltChannel(4);
    upload.server.stop();
    upload.photoMode = false;
    upload.address.clear();
    upload.code.clear();
    audioMenu.eraseArmed = -1;
    modal = Modal::None;
}

void App::closePhotoCapture() {
    if (photo.preview != nullptr) SDL_DestroyTexture(photo.preview);
    if (photo.surface != nullptr) SDL_FreeSurface(photo.surface);
    photo.preview = nullptr;
    photo.surface = nullptr;
    if (upload.photoMode) {
        upload.server.stop();
        upload.photoMode = false;
        upload.address.clear();
        upload.code.clear();
    }
    modal = Modal::None;
}

void App::consumeAudioUpload() {}
SDL_Rect App::desktopPhotoBounds() { return {0, 0, 640, 360}; }
void App::drawCurrentFrame(int, int, int, int, bool) {}
void App::importAudio() {}
void App::insertFrame(bool) {}
void App::invalidateFrames() {}
void App::markDirty() {
    note.dirty = true;
    note.changedTicks = now();
}
void App::openPhotoAlbum() {}
void App::previewDesktopPhoto(SDL_Surface* surface, bool) {
    if (surface != nullptr) SDL_FreeSurface(surface);
}
void App::pushUndo() {}
void App::rebuildAudio() {}
void App::undo() {}
void App::redo() {}
void App::renderCanvas() {
    if (!note.open) screen = Screen::Library;
}
void App::renderSequence() {}
void App::setFrame(std::uint64_t, bool, const char*) {}
void App::startDesktopCamera() {}
void App::startPlayback() {}
void App::stopPlayback(bool) { playback.playing = false; }
void App::strokeAt(int, int, bool) {}
