// The per-frame update: worker hand-offs first, then the timed processes, then the keys. Several
// steps end the frame's update early, and then no key is handled in that frame.
#include "app/app.h"
#include "app/dialog_frame.h"

void App::update() {
    finishLibraryScan(false);  // the start-up scan's list, once its worker is done
    collectSave();

    // Webcam: the worker stored a picture or an error text before it raised its flag.
    if (camera.thread != nullptr && camera.done.load(std::memory_order_acquire)) {
        SDL_WaitThread(camera.thread, nullptr);
        camera.thread = nullptr;
        SDL_Surface* picture = photo.surface;
        photo.surface = nullptr;
        if (picture != nullptr) {
            previewDesktopPhoto(picture, true);
        } else {
            modal = Modal::AddPhoto;
            setToast(camera.error);
        }
    }

    const std::uint32_t ticks = now();
    trackGalleryDetails();

    // The release check keeps its busy figure up for at least 450 ms.
    if (updateCheck.running && updateCheck.done.load(std::memory_order_acquire) &&
        now() - updateCheck.startTicks >= 450) {
        if (updateCheck.thread != nullptr) {
            SDL_WaitThread(updateCheck.thread, nullptr);
            updateCheck.thread = nullptr;
        }
        const UpdateTask task = updateCheck.task;
        updateCheck.task = UpdateTask::None;
        updateCheck.running = false;
        endLoading();
        loading.outro = false;
        if (task == UpdateTask::Check) {
            if (updateCheck.newer) {
                modal = Modal::UpdateAvailable;
                modalAnim.startTicks = now();
            } else if (updateCheck.upToDate) {
                setToast("This version is up to date.");
            } else if (!updateCheck.error.empty()) {
                setToast(updateCheck.error);
            } else {
                setToast("Couldn't check for updates. Try again later.");
            }
        }
    }

    stepFillWave();

    if (serverStart.pending && serverStart.done.exchange(false, std::memory_order_acq_rel)) {
        const ServerStartTask task = serverStart.task;
        serverStart.pending = false;
        serverStart.task = ServerStartTask::None;
        endLoading();
        if (serverStart.ok) {
            if (task == ServerStartTask::BrandingPortal) setToast("Branding portal is ready on your local network");
            else if (task == ServerStartTask::PhotoPage) setToast("Photo upload page is ready on your local network");
            else setToast("Sound upload page is ready on your local network");
        } else {
            setToast(task == ServerStartTask::BrandingPortal ? portal.status : upload.status);
        }
    }

    if (galleryLoad.busy && galleryLoad.done.exchange(false, std::memory_order_acq_rel)) {
        if (galleryLoad.thread != nullptr) SDL_WaitThread(galleryLoad.thread, nullptr);
        galleryLoad.thread = nullptr;
        galleryLoad.busy = false;
        const bool action = galleryLoad.holdsInput;
        galleryLoad.holdsInput = false;
        endLoading();
        // An action's figure was up all along: no after-image follows it.
        if (action) loading.outro = false;
        finishGalleryLoad(galleryLoad.ok);
    }

    // The canvas menu never stays open across a screen change.
    if (screen.current != Screen::Canvas) canvasView.menuOpen = false;

    advanceTransition();
    stopUnseenBrandingPortal();

    // A closing dialog holds everything below for its slide.
    if (modalAnim.closing) {
        if (ticks - modalAnim.startTicks < kDialogSlideMs) return;
        modalAnim.closing = false;
        modalAnim.kind = Modal::None;
    }
    // The Import Image dialog's picture, kept for its slide: gone once the slide was drawn to its end.
    if (photo.releaseAfterSlide && modal != Modal::ImportImage && modalAnim.lastDrawn != Modal::ImportImage &&
        modalAnim.kind != Modal::ImportImage) {
        releasePhoto();
    }

    if (!serverStart.pending) consumeAudioUpload();
    if (!serverStart.pending) consumeBrandingConfig();

    if (photo.converting) {
        stepPhotoConversion();
        if (photo.converting) return;
    }

    stepPlayback();
    stepHeldFrames();
    if (screen.phase != 0) return;
    autosave();
    if (!inputHeld()) updateScreenGestures();
    updatePanelAnimations();
    handleKeys();
}
