// Releases every SDL resource in a fixed order; safe after a partial start.
#include <SDL_image.h>

#include "app/app.h"

void App::shutdown() {
    // A transfer still running is cancelled rather than waited out to its time limits.
    galleryLoad.cancel.store(true, std::memory_order_relaxed);
    updateCheck.cancel.store(true, std::memory_order_relaxed);
    for (SDL_Thread** thread : {&updateCheck.thread, &galleryLoad.thread, &camera.thread}) {
        if (*thread != nullptr) {
            SDL_WaitThread(*thread, nullptr);
            *thread = nullptr;
        }
    }
    library.pendingScan.reset();  // waits for a start-up scan still reading
    // A save still writing is finished first; should it fail, the note stays dirty and is saved below.
    waitForSave();
    if (note.dirty && note.open) {
        // A save that fails here would lose the changes silently; the log keeps the reason.
        const std::string before = toast.text;
        if (!saveDocument(false)) {
            const std::string reason = toast.text != before ? toast.text : std::string("the note could not be saved");
            logStartup("shutdown: save failed: " + reason);
        }
    }
    upload.server.stop();
    upload.photoMode = false;
    upload.address.clear();
    upload.code.clear();
    portal.server.stop();
    portal.address.clear();
    portal.code.clear();
    stopPlayback(true);

    if (photo.preview != nullptr) destroyTexture(photo.preview);
    if (photo.surface != nullptr) SDL_FreeSurface(photo.surface);
    photo.preview = nullptr;
    photo.surface = nullptr;
    modal = Modal::None;

    // Slots that borrow from the image cache are destroyed with the cache below.
    for (int i = 0; i < 8; ++i) {
        if (loading.frames[i] != nullptr && loading.ownsFrame[i]) destroyTexture(loading.frames[i]);
        loading.frames[i] = nullptr;
        loading.ownsFrame[i] = false;
    }
    frameCache.release();
    for (SDL_Texture** texture : {&comments.drawingTexture, &user.avatarLarge, &user.avatarMedium, &user.avatarSmall,
                                  &galleryProfile.avatar, &branding.titleLogo}) {
        if (*texture != nullptr) destroyTexture(*texture);
        *texture = nullptr;
    }
    for (auto& entry : comments.textures) {
        if (entry.second != nullptr) destroyTexture(entry.second);
    }
    comments.textures.clear();

    library.thumbs.clear();
    for (auto& entry : imageCache) {
        if (entry.second != nullptr) destroyTexture(entry.second);
    }
    for (auto& entry : whiteImageCache) {
        if (entry.second != nullptr) destroyTexture(entry.second);
    }
    for (auto& entry : textCache) {
        if (entry.second != nullptr) destroyTexture(entry.second);
    }
    for (auto& entry : fontCache) {
        if (entry.second != nullptr) TTF_CloseFont(entry.second);
    }
    for (auto& entry : fallbackFontCache) {
        if (entry.second != nullptr) TTF_CloseFont(entry.second);
    }
    for (auto& entry : cues) {
        if (entry.second != nullptr) Mix_FreeChunk(entry.second);
    }
    for (Mix_Chunk*& chunk : trackAudio.chunks) {
        if (chunk != nullptr) Mix_FreeChunk(chunk);
        chunk = nullptr;
    }
    // Nothing draws or plays after this point; the emptied caches keep no dangling handle.
    imageCache.clear();
    whiteImageCache.clear();
    textCache.clear();
    fontCache.clear();
    fallbackFontCache.clear();
    labelFits.clear();
    cues.clear();

    if (controller != nullptr) SDL_GameControllerClose(controller);
    controller = nullptr;
    if (audioOpen) Mix_CloseAudio();
    audioOpen = false;
    if (renderer != nullptr) SDL_DestroyRenderer(renderer);
    renderer = nullptr;
    if (window != nullptr) SDL_DestroyWindow(window);
    window = nullptr;
    if (fontsStarted) TTF_Quit();
    if (imageStarted) IMG_Quit();
    if (sdlStarted) SDL_Quit();
    fontsStarted = false;
    imageStarted = false;
    sdlStarted = false;
}
