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
void App::importAudio() {}
void App::openPhotoAlbum() {}
void App::previewDesktopPhoto(SDL_Surface* surface, bool) {
    if (surface != nullptr) SDL_FreeSurface(surface);
}
void App::renderCanvas() {
    if (!note.open) screen = Screen::Library;
}
void App::renderSequence() {}
void App::startDesktopCamera() {}
void App::stepPhotoConversion() { photo.converting = false; }
void App::renderSoundDialog(int x, int y, int w, int) { modalTitle("Sound", x, y, w); }
void App::renderEditorOptions(int x, int y, int w, int) { modalTitle("Editor Options", x, y, w); }
void App::renderTakePhoto(int x, int y, int w, int) { modalTitle("Take a Photo", x, y, w); }
void App::renderAddPhoto(int x, int y, int w, int) { modalTitle("Add a Photo", x, y, w); }
void App::renderUploadPhoto(int x, int y, int w, int) { modalTitle("Upload Photo", x, y, w); }
void App::renderImportImage(int x, int y, int w, int) { modalTitle("Import Image", x, y, w); }
