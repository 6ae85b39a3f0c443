// Photo import: an image file or a webcam picture placed in the Import Image dialog, and its
// conversion into a layer of the current frame, four rows per update.
#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <new>

#include "app/app.h"
#include "app/image_header.h"
#include "base/paths.h"
#include "editor/photo_convert.h"
#include "platform/desktop.h"

namespace {

constexpr const char* kUnloadable = "That image could not be loaded.";

void freePhoto(App& app) {
    if (app.photo.preview != nullptr) destroyTexture(app.photo.preview);
    if (app.photo.surface != nullptr) SDL_FreeSurface(app.photo.surface);
    app.photo.preview = nullptr;
    app.photo.surface = nullptr;
    app.photo.releaseAfterSlide = false;
}

int cameraThread(void* data) {
    App& app = *static_cast<App*>(data);
    // Only these three fields are touched here; the main thread leaves them alone until done.
    app.photo.surface = desktop::capturePhoto(app.camera.error);
    app.camera.done.store(true, std::memory_order_release);
    return 0;
}

bool conversionTargetExists(const App& app) {
    return app.note.open && app.note.generation == app.photo.generation &&
           app.photo.frame < app.note.document.frames.size() && app.photo.layer >= 0 && app.photo.layer < 4 &&
           app.note.document.frames[app.photo.frame].layers[static_cast<std::size_t>(app.photo.layer)].size() ==
               dulk::kLayerSize;
}

// The transfer page's photo is done with: its files go and the page learns the outcome. A server
// stopped meanwhile has no page to tell; one started again may already hold the next run's files
// and upload, which are not this photo's to delete or answer.
void finishTransferPhoto(App& app, bool ok) {
    const std::uint64_t run = app.upload.server.runNumber();
    if (run != 0 && run != app.upload.photoRun) return;
    std::remove(base::join(app.importDir, "photo-transfer.rgba").c_str());
    std::remove(base::join(app.importDir, "photo-transfer.cfg").c_str());
    if (run != 0) app.upload.server.finishCompletedUpload(ok);
    app.upload.status = ok ? "Photo added to your Tamberlino." : "Photo import could not be saved.";
}

void endConversion(App& app) {
    app.photo.pixels.clear();
    app.photo.pixels.shrink_to_fit();
    app.photo.fromPreview = false;
    app.photo.converting = false;
    app.endLoading();
}

}  // namespace

void App::openPhotoAlbum() {
    const std::string path = desktop::chooseFile(window, desktop::FileType::Image, "");
    if (!path.empty()) importPhotoFile(path);
}

void App::importPhotoFile(const std::string& path) {
    if (camera.thread != nullptr) return;  // the worker owns the picture until it is collected
    SDL_RWops* stream = SDL_RWFromFile(path.c_str(), "rb");
    std::int64_t w = 0;
    std::int64_t h = 0;
    if (stream == nullptr || !imageDeclaredSize(stream, w, h) || !editor::photoSizeAccepted(w, h)) {
        if (stream != nullptr) SDL_RWclose(stream);
        setToast(kUnloadable);
        return;
    }
    previewDesktopPhoto(loadDeclaredImage(stream), false);
}

void App::startDesktopCamera() {
    if (camera.thread != nullptr) return;
    freePhoto(*this);
    camera.done.store(false);
    camera.error.clear();
    camera.thread = SDL_CreateThread(cameraThread, "tamberlino-camera", this);
    if (camera.thread == nullptr) {
        setToast("Could not start the webcam.");
        return;
    }
    modal = Modal::TakePhoto;
}

void App::previewDesktopPhoto(SDL_Surface* surface, bool fromCamera) {
    if (camera.thread != nullptr) {  // a dropped picture while the worker owns the photo fields
        if (surface != nullptr) SDL_FreeSurface(surface);
        return;
    }
    if (surface == nullptr || !editor::photoSizeAccepted(surface->w, surface->h)) {
        if (surface != nullptr) SDL_FreeSurface(surface);
        setToast(kUnloadable);
        return;
    }
    freePhoto(*this);
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(surface);
    if (converted == nullptr) {
        setToast("Could not prepare that image.");
        return;
    }
    SDL_SetSurfaceBlendMode(converted, SDL_BLENDMODE_NONE);
    SDL_Texture* texture = renderer != nullptr ? createTexture(renderer, converted) : nullptr;
    if (texture == nullptr) {
        SDL_FreeSurface(converted);
        setToast("Could not preview that image.");
        return;
    }
    photo.surface = converted;
    photo.preview = texture;
    stopPlayback(false);
    photo.fromCamera = fromCamera;
    photo.greyscale = false;
    photo.dither = false;
    photo.scalePercent = 100;
    photo.offsetX = 0;
    photo.offsetY = 0;
    photo.layer = editor::kPhotoDefaultLayer;
    modal = Modal::ImportImage;
}

SDL_Rect App::desktopPhotoBounds() {
    if (photo.surface == nullptr) return {0, 0, 0, 0};
    const editor::PhotoRect r =
        editor::photoPlacement(photo.surface->w, photo.surface->h, photo.scalePercent, photo.offsetX, photo.offsetY);
    return {r.x, r.y, r.w, r.h};
}

void App::releasePhoto() { freePhoto(*this); }

void App::closePhotoCapture() {
    // The Import Image dialog slides out still showing its picture, which goes once the slide is over;
    // freed now, the panel would slide out empty.
    if (modal == Modal::ImportImage && camera.thread == nullptr && photo.surface != nullptr) {
        photo.releaseAfterSlide = true;
    } else {
        freePhoto(*this);
    }
    if (upload.photoMode) {
        upload.server.stop();
        upload.photoMode = false;
        upload.address.clear();
        upload.code.clear();
    }
    modal = Modal::None;
}

void App::startPhotoUploadPage() {
    stopPlayback(false);
    modal = Modal::UploadPhoto;
    modalAnim.startTicks = now();
    if (!serverStart.pending) requestServerStart(ServerStartTask::PhotoPage);
    flash.active = true;
    flash.startTicks = now();
}

void App::closePhotoDialog(bool fromKey) {
    if (camera.thread != nullptr) return;
    if (fromKey && serverStart.pending && serverStart.task == ServerStartTask::PhotoPage) return;
    closePhotoCapture();
}

void App::usePhotoImage() {
    if (camera.thread != nullptr || photo.surface == nullptr || !note.open || photo.converting || editor.frame >= note.document.frames.size()) {
        return;
    }
    SDL_Surface* canvas = SDL_CreateRGBSurfaceWithFormat(0, dulk::kCanvasWidth, dulk::kCanvasHeight, 32,
                                                         SDL_PIXELFORMAT_ABGR8888);
    if (canvas == nullptr) {
        setToast("Could not prepare the image for import.");
        return;
    }
    SDL_FillRect(canvas, nullptr, 0);
    SDL_Rect target = desktopPhotoBounds();
    if (SDL_BlitScaled(photo.surface, nullptr, canvas, &target) != 0) {
        SDL_FreeSurface(canvas);
        setToast("Could not place the image on the canvas.");
        return;
    }
    std::vector<std::uint8_t> pixels;
    try {
        editor::preparePhotoPixels(static_cast<const std::uint8_t*>(canvas->pixels), canvas->pitch, photo.greyscale,
                                   photo.dither, pixels);
    } catch (const std::bad_alloc&) {
        SDL_FreeSurface(canvas);
        setToast("Could not prepare the image for import.");
        return;
    }
    SDL_FreeSurface(canvas);
    photo.pixels = std::move(pixels);
    beginPhotoConversion(true);
    if (camera.thread == nullptr) closePhotoCapture();
}

void App::beginPhotoConversion(bool fromPreview) {
    // The layer switch comes first, so that the undo step records the layer being replaced.
    editor.layer = photo.layer;
    pushUndo();
    auto& layer = note.document.frames[editor.frame].writableLayer(static_cast<std::size_t>(photo.layer));
    layer.assign(dulk::kLayerSize, 0);
    photo.generation = note.generation;
    photo.frame = editor.frame;
    photo.fromPreview = fromPreview;
    photo.nextRow = 0;
    photo.converting = true;
    beginLoading();
}

void App::stepPhotoConversion() {
    if (!photo.converting) return;
    if (!conversionTargetExists(*this)) {
        // The note, frame or layer it began on is gone: nothing is written anywhere else.
        if (!photo.fromPreview) finishTransferPhoto(*this, false);
        endConversion(*this);
        return;
    }
    const int first = photo.nextRow;
    const int end = std::min(first + editor::kConversionRowsPerStep, dulk::kCanvasHeight);
    auto& layer = note.document.frames[photo.frame].writableLayer(static_cast<std::size_t>(photo.layer));
    const int width = photo.fromPreview ? editor::kDesktopPhotoWidth : editor::kTransferPhotoWidth;
    editor::convertPhotoRows(layer, photo.pixels, width, first, end, note.document.palette,
                             photo.fromPreview && photo.greyscale);
    photo.nextRow = end;
    if (first < dulk::kCanvasHeight - editor::kConversionRowsPerStep) return;

    markDirty();
    invalidateFrames();
    const bool ok = saveDocument(false);
    if (!photo.fromPreview) finishTransferPhoto(*this, ok);
    if (ok) setToast(std::string("Photo imported to layer ") + static_cast<char>('A' + photo.layer));
    endConversion(*this);
}
