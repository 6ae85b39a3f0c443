// The App side of pointer and stick gestures: strokes and the fill wave on the canvas, the stick
// pan of a zoomed canvas, the comment pad, and the comment list's drag and stick scroll.
#include <algorithm>
#include <cmath>

#include "app/app.h"
#include "editor/canvas_layout.h"
#include "editor/canvas_view.h"

namespace {

// Gathers one step's pointer state for the editor functions. Either release flag counts as a
// release, so a gesture ends the same way for both.
editor::PointerInput pointerInput(const App& app) {
    editor::PointerInput pointer;
    pointer.x = app.input.pointerX;
    pointer.y = app.input.pointerY;
    pointer.pressed = app.input.pressed;
    pointer.held = app.input.held;
    pointer.released = app.input.released || app.input.focusReleased;
    pointer.dialogOpen = app.modal != Modal::None;
    pointer.panelOpen = app.canvasView.sizePanel || app.canvasView.colorPanel || app.canvasView.toolPanel;
    pointer.pressX = app.input.pressX;
    pointer.pressY = app.input.pressY;
    return pointer;
}

// Seconds since a step's last tick, at most `cap`; 0 on the first step.
float stepSeconds(std::uint32_t now, std::uint32_t last, float cap) {
    if (last == 0) return 0.0f;
    // Unsigned subtraction stays right when the tick counter wraps. The cap keeps a long stall
    // from becoming one big jump: 0.05 s at 720 pixels per second is at most 36 pixels.
    return std::min(static_cast<float>(now - last) / 1000.0f, cap);
}

}  // namespace

void App::strokeAt(int x, int y, bool toComment) {
    if (toComment) {
        if (editor::strokeStep(stroke, tools, editor::commentPadMapping(), x, y, editor.ink, true, nullptr,
                               comments.drawing)) {
            comments.drawingDirty = true;
        }
        return;
    }
    auto context = editContext();
    editor::strokeAt(context, x, y);
}

void App::beginFillWave(int x, int y) {
    auto context = editContext();
    editor::beginFillWave(context, x, y, now());
}

void App::stepFillWave() {
    if (!fillWave.active) return;
    auto context = editContext();
    editor::fillWaveStep(context, now());
}

// Tells whether the press landed on a control, and closes the menu on the way when the
// classification asks for it.
bool App::takeCanvasPress() {
    const editor::CanvasPress where = editor::classifyCanvasPress(
        {canvasView.menuReveal, canvasView.menuOpen, canvasView.uiReveal, canvasView.sizePanel, canvasView.colorPanel,
         canvasView.toolPanel},
        input.pointerX, input.pointerY);
    if (where.closeMenu) canvasView.menuOpen = false;
    return where.onControl;
}

void App::updateScreenGestures() {
    const std::uint32_t t = now();
    // Ends a drag when the screen changes, so that coming back does not resume it from an old
    // start point.
    if (screen.current != Screen::Comments) comments.dragging = false;

    if (screen.current == Screen::Canvas && note.open) {
        // Panning waits while a stroke is under way, because it would move the canvas mapping
        // between two points of the same stroke.
        if (canvasView.zoom > 1.0f && !stroke.started && modal == Modal::None) {
            const float dt = stepSeconds(t, pad.stickTicks, 0.05f);
            // Rounded to whole pixels at each step: at 16 ms full deflection moves 12 pixels, and
            // a deflection under about 0.04 moves none.
            const int dx = static_cast<int>(std::lroundf(pad.stickX * 720.0f * dt));
            const int dy = static_cast<int>(std::lroundf(pad.stickY * 720.0f * dt));
            canvasView.panX = editor::clampPan(canvasView.panX + dx, canvasView.zoom, kWindowWidth);
            canvasView.panY = editor::clampPan(canvasView.panY + dy, canvasView.zoom, kWindowHeight);
        }
        // Built after the pan, since the context takes its canvas mapping from panX and panY at
        // this moment.
        auto context = editContext();
        editor::pressGestureStep(context, pointerInput(*this), input.pressOnControl, t);
    } else if (screen.current == Screen::PostComment) {
        if (editor::commentPadStep(stroke, tools, pointerInput(*this), comments.drawing)) comments.drawingDirty = true;
    } else if (screen.current == Screen::Comments) {
        if (input.pressed && input.pointerX >= 197 && input.pointerX <= 1059 && input.pointerY >= 130 &&
            input.pointerY <= 619) {
            comments.dragging = true;
            comments.dragStartY = input.pointerY;
            comments.dragStartScroll = comments.scroll;
        }
        if (comments.dragging && input.held) {
            // Worked out from the start of the drag, so rounding cannot add up: pressed at y 400
            // with scroll 100, a pointer at 350 gives 150. Only the lower end is limited here.
            comments.scroll = std::max(0, comments.dragStartY + comments.dragStartScroll - input.pointerY);
        }
        if (input.released || input.focusReleased) comments.dragging = false;
        const float dt = stepSeconds(t, comments.stickTicks, 0.05f);
        // The stick rests while a drag holds the list, as the drag sets scroll from its own start
        // point. Deflections up to 0.18 are ignored.
        if (!comments.dragging && std::fabs(pad.stickY) > 0.18f) {
            comments.scroll =
                std::max(0, comments.scroll + static_cast<int>(std::lroundf(dt * pad.stickY * 700.0f)));
        }
    }
    // Updated on every screen, so the first pan step after returning to the canvas does not count
    // the time spent elsewhere.
    pad.stickTicks = t;
}
