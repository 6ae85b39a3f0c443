/*
 * Pure geometry on the rectangles of canvas_layout: turns reveal amounts into slide offsets in
 * pixels and decides what a press or release has hit. classifyCanvasPress moves the pop-out by
 * menuSlide before testing it, so the hit area follows the menu as it opens or closes. Nothing
 * here keeps state.
 */
#include "editor/canvas_layout.h"

#include <cmath>

namespace editor {

namespace layout = canvas_layout;

bool within(const SDL_Rect& r, int x, int y) { return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h; }

int controlsSlide(float uiReveal) {
    return static_cast<int>(std::lround((1.0f - uiReveal) * static_cast<float>(layout::kControlsSlideDistance)));
}

int menuSlide(float menuReveal) {
    return static_cast<int>(std::lround((1.0f - menuReveal) * static_cast<float>(layout::kMenuSlideDistance)));
}

CanvasPress classifyCanvasPress(const CanvasControls& c, int x, int y) {
    CanvasPress result;
    SDL_Rect popout = layout::kMenuPopout;
    popout.y += menuSlide(c.menuReveal);
    const bool onPopout = c.menuReveal > 0.0f && within(popout, x, y);
    // Decided before the early returns, so it also holds while the controls slide. The menu button
    // is left out because its own click toggles menuOpen.
    result.closeMenu = c.menuOpen && !within(layout::kMenuButton, x, y) && !onPopout;
    if (c.uiReveal < 0.999f) return result;
    if (c.sizePanel || c.colorPanel || c.toolPanel) {
        result.onControl = true;
        return result;
    }
    result.onControl = within(layout::kUndoRedoArea, x, y) || within(layout::kLayerArea, x, y) ||
                       within(layout::kBackMenuArea, x, y) || within(layout::kSideButtonsArea, x, y) ||
                       within(layout::kOptionsEraseArea, x, y) || within(layout::kFrameButtonsArea, x, y) ||
                       onPopout;
    return result;
}

bool keepsPanelsOpen(int x, int y) {
    if (within(layout::kPanelArea, x, y)) return true;
    const SDL_Rect& side = layout::kSideButtonsArea;
    if (x < side.x || x >= side.x + side.w) return false;
    // The rows cover y 12 to 71, 80 to 139 and 147 to 206; the gaps between them do not count.
    for (const int top : layout::kSideButtonRowY) {
        if (y >= top && y < top + layout::kSideButtonRowHeight) return true;
    }
    return false;
}

}  // namespace editor
