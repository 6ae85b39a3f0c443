// The canvas menu's pop-out and the slide of the canvas controls, timed by the clock so they run
// at the same speed at any frame rate.
#include <algorithm>

#include "app/app.h"

namespace {

float moveToward(float value, float target, float step) {
    if (value < target) return std::min(target, value + step);
    return std::max(target, value - step);
}

}  // namespace

void App::updatePanelAnimations() {
    const std::uint32_t t = now();

    const std::uint32_t menuLast = canvasView.menuTicks == 0 ? t : canvasView.menuTicks;
    const float menuDt = std::min(static_cast<float>(t - menuLast) / 1000.0f, 0.05f);
    canvasView.menuTicks = t;
    canvasView.menuReveal =
        std::clamp(moveToward(canvasView.menuReveal, canvasView.menuOpen ? 1.0f : 0.0f, menuDt / 0.0714285746f),
                   0.0f, 1.0f);

    const float target = screen.current == Screen::Canvas && stroke.started ? 0.0f : 1.0f;
    const float d = canvasView.revealTicks == 0
                        ? 0.0f
                        : std::min(1.0f, static_cast<float>(t - canvasView.revealTicks) / 125.0f);
    canvasView.revealTicks = t;
    canvasView.uiReveal = moveToward(canvasView.uiReveal, target, d);

    // The comment list's stick scroll measures its step from here.
    comments.stickTicks = t;
}
