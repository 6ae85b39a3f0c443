// Closing the open dialog together with what it started or holds.
#include "app/app.h"

void App::closeModal() {
    switch (modal) {
    case Modal::AddPhoto:
    case Modal::UploadPhoto:
    case Modal::ImportImage:
        // The webcam worker owns the picture while it runs; the dialog stays open until it ends.
        if (camera.thread != nullptr) return;
        closePhotoCapture();
        break;
    case Modal::Sound: closeAudioMenu(); break;
    case Modal::CustomBranding: stopBrandingPortal(); break;
    case Modal::TextEntry: SDL_StopTextInput(); break;
    default: break;
    }
    modal = Modal::None;
}
