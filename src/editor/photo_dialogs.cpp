// The photo dialogs' contents: Add a Photo, Take a Photo, Upload Photo and Import Image.
#include <algorithm>

#include "app/app.h"
#include "app/colors.h"
#include "editor/photo_convert.h"

// The buttons are laid out and answered in one pass: where pill returns true, its action runs at
// once.
void App::renderAddPhoto(int x, int y, int w, int) {
    modalTitle("Add a Photo", x, y, w);
    centered("Choose how to add an image to this Tamberlino.", x + 55, y + 88, w - 110, 36, 18, GRAY, false);
    if (pill("Open Image File\xE2\x80\xA6", {x + 80, y + 135, 460, 58}, false, 20, "button_on")) openPhotoAlbum();
    if (pill("Take Photo with Webcam", {x + 80, y + 279, 460, 58}, false, 20, "button_on")) startDesktopCamera();
    if (pill("Upload from Another Device", {x + 80, y + 207, 460, 58}, false, 20, "button_on")) startPhotoUploadPage();
    if (pill("Cancel", {x + 440, y + 377, 120, 48}, false, 16, "button_on")) closePhotoDialog(false);
}

// No button is offered here, and closePhotoDialog refuses to close as long as the camera thread is
// uncollected.
void App::renderTakePhoto(int x, int y, int w, int) {
    modalTitle("Take a Photo", x, y, w);
    centered("Waiting for your webcam\xE2\x80\xA6", x + 52, y + 155, w - 104, 68, 20, GRAY, false);
}

void App::renderUploadPhoto(int x, int y, int w, int) {
    modalTitle("Upload Photo", x, y, w);
    // Only a pending start for the photo page counts; one pending for another task leaves the
    // normal layout in place.
    const bool starting = serverStart.pending && serverStart.task == ServerStartTask::PhotoPage;
    if (starting) {
        centered("Starting the local photo server\xE2\x80\xA6", x + 42, y + 108, w - 84, 40, 18, GRAY, false);
    } else {
        if (!upload.address.empty()) centered(upload.address, x + 42, y + 94, w - 84, 36, 19, INK, false);
        // The row under the address: what the other device is doing, or the code it needs (beside
        // "New code" when wrong codes locked pairing; locked for all, the code pairs nobody).
        const int rowX = x + 42;
        const int rowW = w - 84;
        const transfer::PairingLock lock = upload.server.pairingLock();
        // The first state that holds wins, so an incoming photo takes precedence over the plain
        // connected notice, and the code appears only when neither applies.
        if (upload.server.isReceiving()) {
            centered("Receiving a photo\xE2\x80\xA6", rowX, y + 139, rowW, 34, 19, GREEN, true);
        } else if (upload.server.isConnected()) {
            centered("Connected", rowX, y + 139, rowW, 34, 19, GREEN, true);
        } else if (upload.server.isRunning()) {
            const bool everyone = lock == transfer::PairingLock::Everyone;
            // The 150 taken off makes room for the notice's button: the code then ends at x + w -
            // 192, 14 pixels before the button's left edge at x + w - 178.
            const int codeW = lock == transfer::PairingLock::None ? rowW : rowW - 150;
            if (!everyone) centered("Code  " + upload.code, rowX, y + 139, codeW, 34, 19, ORANGE, true);
            pairingLockNotice(lock, ServerStartTask::PhotoPage,
                              everyone ? SDL_Rect{rowX, y + 146, rowW - 150, 17} : SDL_Rect{rowX, y + 174, rowW, 15},
                              {x + w - 178, y + 134, 130, 44}, true);
        }
    }
    centered("Open this address on your PC to choose an image and set", x + 42, y + 202, w - 84, 28, 16, GRAY, false);
    centered("size, position, layer, color mode and dithering.", x + 42, y + 229, w - 84, 28, 16, GRAY, false);
    centered(starting ? "Preparing transfer page\xE2\x80\xA6" : upload.status, x + 42, y + 281, w - 84, 32, 17, INK,
             false);
    // closePhotoDialog blocks a pending start only when called from a key, so the button gets
    // !starting to cover the same case.
    if (pill("Close", {x + 440, y + 372, 120, 48}, false, 16, !starting, "button_on")) closePhotoDialog(false);
}

// The preview is drawn before the buttons are handled, so a changed scale or offset shows from the
// next draw. The buttons only edit the fields of photo; the layer itself is not written until
// usePhotoImage.
void App::renderImportImage(int x, int y, int w, int) {
    modalTitle("Import Image", x, y, w);
    // Without a picture the frame draws its common Close and nothing more is shown.
    if (camera.thread != nullptr || photo.surface == nullptr || photo.preview == nullptr) return;
    fill(x + 29, y + 76, 352, 198, LIGHT);
    // 352 x 198 is the 640 x 360 canvas at 0.55, so positions in the preview match those on the
    // canvas.
    const SDL_Rect box{x + 29, y + 76, 352, 198};
    // A scaled or shifted photo can reach past the canvas, and the clip cuts it at the preview's
    // edge.
    drawList.setClip(&box);
    const SDL_Rect placed = desktopPhotoBounds();
    // Both scaled sides must come to at least one pixel: a width of 1 gives 352 / 640 = 0 and is
    // skipped, a width of 2 gives 704 / 640 = 1.
    if (placed.w * 352 > 639 && placed.h * 198 > 359) {
        constexpr int kWide = dulk::kCanvasWidth;
        constexpr int kHigh = dulk::kCanvasHeight;
        drawTexture(photo.preview, x + 29 + placed.x * 352 / kWide, y + 76 + placed.y * 198 / kHigh,
                    placed.w * 352 / kWide, placed.h * 198 / kHigh);
    }
    // The clip has to go before the buttons, which lie outside the preview box.
    drawList.setClip(nullptr);

    // Steps through layers 0 to 3 and wraps; from the default 3 the first press leads to 0.
    if (pill(editor::photoLayerLabel(photo.layer), {x + 404, y + 78, 188, 42}, false, 17, "button_on")) {
        photo.layer = (photo.layer + 1) % 4;
    }
    if (pill(photo.greyscale ? "Greyscale" : "Colour", {x + 404, y + 130, 188, 42}, false, 17, "button_on")) {
        photo.greyscale = !photo.greyscale;
    }
    if (pill(photo.dither ? "Dithering on" : "Dithering off", {x + 404, y + 182, 188, 42}, false, 17, "button_on")) {
        photo.dither = !photo.dither;
    }
    // Runs 50, 75 and so on up to 200, then back to 50.
    if (pill("Scale " + std::to_string(photo.scalePercent) + "%", {x + 404, y + 234, 188, 42}, false, 17,
             "button_on")) {
        photo.scalePercent = photo.scalePercent >= 200 ? 50 : photo.scalePercent + 25;
    }
    // Offsets are in canvas pixels, not preview pixels. The limits are half the canvas, so 16
    // presses reach 320 sideways and 9 reach 180 up or down.
    if (pill("\xE2\x86\x90", {x + 29, y + 294, 55, 42}, false, 20, "button_on")) {
        photo.offsetX = std::max(-320, photo.offsetX - 20);
    }
    if (pill("\xE2\x86\x92", {x + 93, y + 294, 55, 42}, false, 20, "button_on")) {
        photo.offsetX = std::min(320, photo.offsetX + 20);
    }
    if (pill("\xE2\x86\x91", {x + 157, y + 294, 55, 42}, false, 20, "button_on")) {
        photo.offsetY = std::max(-180, photo.offsetY - 20);
    }
    if (pill("\xE2\x86\x93", {x + 221, y + 294, 55, 42}, false, 20, "button_on")) {
        photo.offsetY = std::min(180, photo.offsetY + 20);
    }
    // Resets the position only; the scale stays as chosen.
    if (pill("Centre", {x + 285, y + 294, 96, 42}, false, 16, "button_on")) {
        photo.offsetX = 0;
        photo.offsetY = 0;
    }
    centered("This replaces the chosen layer. You can undo it.", x + 40, y + 346, w - 80, 32, 16, GRAY, false);
    // The camera start frees the current picture, so the method returns without touching photo
    // again.
    if (photo.fromCamera && pill("Retake", {x + 35, y + 390, 110, 44}, false, 17, "button_on")) {
        startDesktopCamera();
        return;
    }
    // On success this closes the dialog, hence the return before Cancel is handled. If preparing
    // fails, the dialog stays open with its settings.
    if (pill("Use Image", {x + 278, y + 390, 150, 44}, true, 17, "button_on")) {
        usePhotoImage();
        return;
    }
    if (pill("Cancel", {x + 444, y + 390, 148, 44}, false, 17, "button_on")) closePhotoDialog(false);
}
