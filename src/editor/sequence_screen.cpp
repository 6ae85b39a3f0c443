// The sequence screen: a large preview, the film strip, the seek bar, frame navigation and the
// frame operations; and the ways from it back to the canvas or out to the library.
#include <algorithm>

#include "app/app.h"
#include "app/colors.h"
#include "editor/canvas_view.h"

namespace {

constexpr SDL_Color kStrip{16, 16, 18, 255};
constexpr SDL_Color kPreviewRing{210, 214, 220, 255};

}  // namespace

// The answer tells the caller whether to stop: on true renderSequence returns at once, while a
// locked note gives false and the rest of the screen is still drawn. The lock counts only while a
// note is open.
bool App::enterCanvasFromSequence() {
    if (note.open && note.document.metadata.locked) {
        setToast("This Tamberlino is locked and cannot be edited");
        return false;
    }
    screen = Screen::Canvas;
    return true;
}

void App::renderSequence() {
    background();
    if (!note.open) {
        if (pill("Back", {40, 620, 100, 48}, false, 22, "button_on")) screen = Screen::Library;
        return;
    }
    const std::uint64_t count = note.document.frames.size();
    const std::uint64_t frame = editor.frame;
    // Written as a sum so that an empty count gives true; count - 1 would wrap to a huge value.
    // Skip to last is enabled only when this is false, so its count - 1 starts from at least 2.
    const bool last = frame + 1 >= count;
    // A locked note is only watched here; a running photo conversion keeps its frame in place.
    const bool editable = !note.document.metadata.locked && !photo.converting;

    const bool canUndo = editable && !history.undo.empty();
    const bool canRedo = editable && !history.redo.empty();
    // The button is called before canUndo is tested, because the same call draws it. With the
    // operands swapped, the short circuit would make the inactive picture disappear. Redo below
    // follows the same order.
    if (imageButton(canUndo ? "ui/CanvasUndoButton_Active.png" : "ui/CanvasUndoButton_Inactive.png", {20, 18, 68, 54},
                    "") &&
        canUndo) {
        undo();
    }
    if (imageButton(canRedo ? "ui/CanvasRedoButton_Active.png" : "ui/CanvasRedoButton_Inactive.png", {96, 18, 68, 54},
                    "") &&
        canRedo) {
        redo();
    }

    rounded(321, 36, 638, 362, 14, WHITE);
    rounded(325, 40, 630, 354, 10, kPreviewRing);
    rounded(329, 44, 622, 346, 8, WHITE);
    drawCurrentFrame(331, 46, 618, 342, true);

    if (actionPill("ui/icons/FrameNew.png", "New", {1090, 22, 166, 45}, false, editable, "")) insertFrame(false);
    if (actionPill("ui/icons/FrameErase.png", "Erase", {1090, 88, 166, 45}, false, editable, "")) eraseFrame();
    // Copy is not tied to `editable`, unlike New, Erase and Paste, so a locked note does not
    // switch it off.
    if (actionPill("ui/icons/FrameCopy.png", "Copy", {1090, 154, 166, 45}, false, "")) copyFrame();
    if (actionPill("ui/icons/FramePaste.png", "Paste", {1090, 220, 166, 45}, false, editable && clipboard.full, "")) {
        insertFrame(true);
    }

    rounded(1110, 366, 146, 40, 20, {0, 0, 0, 45});
    rounded(1110, 361, 146, 40, 20, WHITE);
    centered(editor::frameCounterText(frame, count), 1110, 361, 146, 40, 18, ORANGE, false);

    fill(0, 420, kWindowWidth, 196, kStrip);
    for (int k = 0; k <= 45; ++k) {
        rounded(8 + 28 * k, 436, 14, 14, 3, WHITE);
        rounded(8 + 28 * k, 591, 14, 14, 3, WHITE);
    }
    const editor::FilmStrip strip = editor::filmStrip(frame, count);
    for (int j = 0; j < strip.count; ++j) {
        const std::uint64_t index = strip.first + static_cast<std::uint64_t>(j);
        const int x = strip.x0 + editor::kFilmTileStep * j;
        // The highlight is 5 pixels larger than the tile on each side (184 by 122 against 174 by
        // 112). It has to be drawn first, so that the tile covers all but its rim.
        if (index == frame) rounded(x - 5, 459, 184, 122, 14, ORANGE);
        rounded(x, 464, 174, 112, 10, WHITE);
        // Without a texture the tile simply stays white and can still be clicked.
        if (SDL_Texture* texture = frameTexture(index)) drawTexture(texture, x + 4, 468, 166, 104);
        if (take({x, 464, 174, 112})) setFrame(index, true);
    }

    if (imageButton("ui/BackButton.png", {20, 635, 62, 62}, "button_off") && enterCanvasFromSequence()) return;

    drawImage("ui/SeekBar.png", 371, 649, 540, 30);
    drawImage("ui/SeekBarHandle.png", editor::seekHandleX(frame, count), 644, 16, 40);
    // The area that reacts is 48 high against the bar's 30, which makes the bar easier to hit.
    if (take({370, 640, 540, 48})) setFrame(editor::seekFrame(input.pointerX, count), true);

    if (imagePill("ui/icons/SkipFirst.png", {913, 645, 55, 48}, frame > 0, "")) setFrame(0, true, "frame_first");
    if (imagePill("ui/icons/SkipPrev.png", {974, 645, 55, 48}, frame > 0, "")) {
        // Goes back five frames, so 9 leads to 4 and 3 leads to 0. The comparison comes first
        // because the unsigned subtraction would wrap below zero.
        setFrame(frame > 5 ? frame - 5 : 0, true, "frame_previous");
    }
    playControl({1044, 635, 62, 62});
    // On the last frame this button stays enabled for an editable note and appends a frame instead
    // of moving.
    if (imagePill("ui/icons/SkipNext.png", {1116, 645, 55, 48}, !last || editable, "")) {
        if (last) insertFrame(false);
        else setFrame(frame + 1, true, "frame_next");
    }
    if (imagePill("ui/icons/SkipLast.png", {1177, 645, 58, 48}, !last, "")) setFrame(count - 1, true, "frame_last");
}
