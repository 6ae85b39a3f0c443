// The screens the shell draws itself: the title, the full-screen player and the comment pad.
#include "app/shell_screens.h"

#include <algorithm>
#include <string>

#include "app/app.h"
#include "app/colors.h"
#include "app/util.h"
#include "version.h"

// The smaller of the two scales wins, so neither limit is exceeded. An 872 x 436 logo scales by
// 0.5 to 436 x 218 at (422, 143); a 64 x 64 one is enlarged to 218 x 218.
SDL_Rect titleLogoRect(int w, int h) {
    if (w <= 0 || h <= 0) return {0, 0, 0, 0};
    const float s = std::min(218.0f / static_cast<float>(h), 640.0f / static_cast<float>(w));
    const int width = static_cast<int>(static_cast<float>(w) * s);
    const int height = static_cast<int>(static_cast<float>(h) * s);
    // Truncation can bring a very thin logo to zero: 1 x 2000 scales by 0.109 and has no width
    // left.
    if (width <= 0 || height <= 0) return {0, 0, 0, 0};
    return {640 - width / 2, 252 - height / 2, width, height};
}

void App::renderTitle() {
    background();
    bool logoDrawn = false;
    if (branding.titleLogo != nullptr) {
        // Starting from zero means that a query which fills in nothing leads to the empty
        // rectangle, and so to no draw.
        int w = 0;
        int h = 0;
        SDL_QueryTexture(branding.titleLogo, nullptr, nullptr, &w, &h);
        const SDL_Rect r = titleLogoRect(w, h);
        if (r.w > 0) drawTexture(branding.titleLogo, r.x, r.y, r.w, r.h);
        logoDrawn = true;
    }
    if (!logoDrawn) {
        // The cream copy lies six pixels lower and is drawn first, which makes it a shadow under
        // the orange name.
        centered(asWritten(branding.appName), 240, 190, 800, 126, 72, CREAM, true);
        centered(asWritten(branding.appName), 240, 184, 800, 126, 72, ORANGE, true);
    }
    if (actionPill("ui/icons/CanvasMenu_ConfigToggle.png", "Settings", {1022, 36, 214, 48}, false, "")) {
        settingsReturn = Screen::Title;
        screen = Screen::Settings;
    }
    if (pill("Open Studio", {474, 469, 332, 62}, false, 24, "button_on")) {
        // Does the same as the A button in titleKeys; keep the two in step.
        screen = Screen::Library;
        library.selection = 0;
        playEvent("folder_open", "folder_open");
    }
    text("Ver " + std::string(kVersion), 1130, 663, 18, ORANGE, false);
}

void App::renderPlayer() {
    // The player has nothing to show without an open note, so it heads for the library and draws
    // nothing this time.
    if (!note.open) {
        screen = Screen::Library;
        return;
    }
    fill(0, 0, kWindowWidth, kWindowHeight, WHITE);
    if (!note.document.frames.empty()) {
        drawCurrentFrame(canvasView.panX, canvasView.panY, kWindowWidth, kWindowHeight, false);
    }
    if (pill("Back", {20, 18, 104, 46}, false, 22, "button_on")) {
        // Playback is stopped before the screen changes, so it does not run on behind the details
        // screen. Which details screen follows depends on where the note came from.
        stopPlayback(true);
        screen = note.fromGallery ? Screen::GalleryDetails : Screen::Details;
    }
    if (note.fromGallery && pill("Comments", {1080, 18, 170, 46}, true, 22, "button_on")) {
        openGalleryComments(note.galleryId);
    }

    // Counts afresh at each use, in the 64-bit unsigned type the frame index is compared and
    // combined with below.
    const auto count = [this]() { return static_cast<std::uint64_t>(note.document.frames.size()); };
    if (imagePill("ui/icons/SkipFirst.png", {913, 645, 55, 48}, editor.frame > 0, "")) {
        setFrame(0, true, "frame_first");
    }
    if (imagePill("ui/icons/SkipPrev.png", {974, 645, 55, 48}, editor.frame > 0, "")) {
        const std::uint64_t f = editor.frame;
        // Goes back five frames, while the next button goes forward one. The index is unsigned, so
        // the test prevents a wrap to a huge number: frame 12 goes to 7, frame 3 to 0.
        setFrame(f < 5 ? 0 : f - 5, true, "frame_previous");
    }
    playControl({1044, 633, 70, 66});
    // Written as frame + 1 < count because count - 1 would wrap for a note without frames.
    if (imagePill("ui/icons/SkipNext.png", {1116, 645, 55, 48}, editor.frame + 1 < count(), "")) {
        setFrame(editor.frame + 1, true, "frame_next");
    }
    if (imagePill("ui/icons/SkipLast.png", {1177, 645, 58, 48}, editor.frame + 1 < count(), "")) {
        setFrame(count() - 1, true, "frame_last");
    }
    rounded(1114, 584, 142, 40, 20, WHITE);
    // The index counts from zero and the label from one, so the first of 12 frames reads "1 / 12".
    centered(std::to_string(editor.frame + 1) + " / " + std::to_string(count()), 1114, 584, 142, 40, 18, ORANGE,
             true);
}

void App::renderCommentPad() {
    background();
    // The drawing is kept as a texture and rebuilt only when there is none or the dirty flag is
    // set, so code that changes the drawing must set that flag for it to show.
    if (comments.drawingTexture == nullptr || comments.drawingDirty) {
        if (comments.drawingTexture != nullptr) destroyTexture(comments.drawingTexture);
        comments.drawingTexture = nullptr;
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 640, 360, 32, SDL_PIXELFORMAT_ABGR8888);
        if (surface != nullptr) {
            for (int y = 0; y < 360; ++y) {
                // Rows are found through the pitch, which may be larger than 640 * 4 bytes.
                auto* row = static_cast<Uint8*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch;
                for (int x = 0; x < 640; ++x) {
                    const std::size_t index = static_cast<std::size_t>(y) * 640 + static_cast<std::size_t>(x);
                    // The bounds test lets a drawing that is empty or shorter than the page read
                    // as blank paper.
                    const bool ink = index < comments.drawing.size() && comments.drawing[index] != 0;
                    Uint8* p = row + x * 4;
                    p[0] = ink ? 20 : 0;
                    p[1] = ink ? 22 : 0;
                    p[2] = ink ? 28 : 0;
                    // Blank pixels are fully transparent, so with blending the white fill below
                    // shows through them.
                    p[3] = ink ? 255 : 0;
                }
            }
            comments.drawingTexture = createTexture(renderer, surface);
            if (comments.drawingTexture != nullptr) {
                SDL_SetTextureBlendMode(comments.drawingTexture, SDL_BLENDMODE_BLEND);
                // The 640 x 360 drawing is shown at twice its size; nearest scaling turns each
                // pixel into a sharp 2 x 2 square instead of blurring it.
                SDL_SetTextureScaleMode(comments.drawingTexture, SDL_ScaleModeNearest);
            }
            SDL_FreeSurface(surface);
        }
        // Cleared even when the build failed; the missing texture alone makes the next draw try
        // again.
        comments.drawingDirty = false;
    }
    fill(0, 0, kWindowWidth, kWindowHeight, WHITE);
    if (comments.drawingTexture != nullptr) drawTexture(comments.drawingTexture, 0, 0, kWindowWidth, kWindowHeight);

    if (pill("Text", {20, 20, 115, 44}, true, 18, "button_on")) {
        openTextEntry(TextEntryKind::Comment, "");
    }
    // Shows at most the first 72 characters; the draft itself keeps its full length.
    if (!comments.draftText.empty()) text(asWritten(utf8Prefix(comments.draftText, 72)), 158, 27, 19, INK, false);
    if (pill("Cancel", {22, 644, 134, 45}, true, 20, "button_on")) screen = Screen::Comments;
    if (pill("Clear   X", {1003, 644, 117, 45}, true, 20, "button_on")) {
        comments.drawing.assign(dulk::kLayerSize, 0);
        // The old drawing is already on this frame, so the cleared page appears with the next one.
        comments.drawingDirty = true;
    }
    if (pill("Send   Y", {1142, 644, 116, 45}, true, 20, "button_on")) postGalleryComment();
}
