/*
 * Checks that the canvas screen's layout constants agree with the functions that sort a press by
 * position. The first test builds its presses from those constants, so it follows a control that
 * moves, while the press table and the panel test use literal coordinates that must be revised by
 * hand. The tests share no state: each passes its whole input to the editor functions and compares
 * what comes back.
 */
#include "editor/canvas_layout.h"

#include <gtest/gtest.h>

namespace {

namespace layout = editor::canvas_layout;

// Compares far edges as position plus size, so an inner rectangle that touches the outer's border,
// or equals it, still counts as contained.
bool contains(const SDL_Rect& outer, const SDL_Rect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

// The press test and the drawing read one layout: every drawn control lies in a press area, and
// the side buttons in the rows that keep a panel open.
TEST(CanvasLayout, EveryDrawnControlLiesInItsPressArea) {
    struct Case {
        SDL_Rect control;
        SDL_Rect area;
    };
    const int size = layout::kSideButtonSize;
    const SDL_Rect side0{layout::kSideButtonX, layout::kSideButtonY[0], size, size};
    const SDL_Rect side2{layout::kSideButtonX, layout::kSideButtonY[2], size, size};
    // Layers sit one step apart, so the last is count minus one steps below the first. With both
    // ends inside the rectangular area, the evenly spaced ones between are inside too.
    SDL_Rect lastLayer = layout::kLayerButton;
    lastLayer.y += (layout::kLayerCount - 1) * layout::kLayerStep;
    const Case cases[] = {{layout::kUndoButton, layout::kUndoRedoArea},
                          {layout::kRedoButton, layout::kUndoRedoArea},
                          {layout::kLayerButton, layout::kLayerArea},
                          {lastLayer, layout::kLayerArea},
                          {layout::kBackButton, layout::kBackMenuArea},
                          {layout::kMenuButton, layout::kBackMenuArea},
                          {side0, layout::kSideButtonsArea},
                          {side2, layout::kSideButtonsArea},
                          {layout::kOptionsPill, layout::kOptionsEraseArea},
                          {layout::kErasePill, layout::kOptionsEraseArea},
                          {layout::kFirstFramePill, layout::kFrameButtonsArea},
                          {layout::kPlayButton, layout::kFrameButtonsArea},
                          {layout::kLastFramePill, layout::kFrameButtonsArea}};
    for (const Case& c : cases) {
        EXPECT_TRUE(contains(c.area, c.control)) << c.control.x << "," << c.control.y;
        // The centre is pressed with default controls, so each control must also be recognised
        // when no state has been set.
        const int cx = c.control.x + c.control.w / 2;
        const int cy = c.control.y + c.control.h / 2;
        EXPECT_TRUE(editor::classifyCanvasPress({}, cx, cy).onControl) << cx << "," << cy;
    }
    // The table above leaves out side button 1; this loop covers all three, and presses each one's
    // top left corner to show that the edge itself counts.
    for (int i = 0; i < 3; ++i) {
        const int y = layout::kSideButtonY[i];
        EXPECT_GE(y, layout::kSideButtonRowY[i]);
        EXPECT_LE(y + layout::kSideButtonSize, layout::kSideButtonRowY[i] + layout::kSideButtonRowHeight);
        EXPECT_TRUE(editor::keepsPanelsOpen(layout::kSideButtonX, y));
    }
    EXPECT_FALSE(editor::classifyCanvasPress({}, 640, 360).onControl);
}

TEST(CanvasLayout, SlidesRoundToWholePixels) {
    EXPECT_EQ(editor::controlsSlide(1.0f), 0);
    EXPECT_EQ(editor::controlsSlide(0.0f), layout::kControlsSlideDistance);
    EXPECT_EQ(editor::controlsSlide(0.5f), 75);
    EXPECT_EQ(editor::menuSlide(1.0f), 0);
    EXPECT_EQ(editor::menuSlide(0.0f), layout::kMenuSlideDistance);
    EXPECT_EQ(editor::menuSlide(0.5f), 48);  // 47.5 rounds away from zero
}

// The table fills this by position: the press, then the control state, then the two expected
// results. Reordering neighbouring bools would still compile but change what the rows mean.
struct PressCase {
    int x, y;
    float menuReveal;
    bool menuOpen, panel;
    float uiReveal;
    bool onControl, closeMenu;
};

class CanvasPresses : public testing::TestWithParam<PressCase> {};

TEST_P(CanvasPresses, AreClassifiedByTheScreensControls) {
    const PressCase& c = GetParam();
    editor::CanvasControls controls;
    controls.menuReveal = c.menuReveal;
    controls.menuOpen = c.menuOpen;
    controls.toolPanel = c.panel;
    controls.uiReveal = c.uiReveal;
    const editor::CanvasPress press = editor::classifyCanvasPress(controls, c.x, c.y);
    EXPECT_EQ(press.onControl, c.onControl);
    EXPECT_EQ(press.closeMenu, c.closeMenu);
}

// Rows differ in few values to isolate a rule. At (300, 650) with the menu open, reveal 1 lands on
// a control, but reveal 0 misses and asks to close the menu. The last two rows pin an exclusive
// right edge: x 1259 hits, 1260 doesn't.
INSTANTIATE_TEST_SUITE_P(
    Table, CanvasPresses,
    testing::Values(PressCase{30, 300, 0, false, false, 1, true, false},
                    PressCase{100, 300, 0, false, false, 1, false, false},
                    PressCase{300, 650, 1, true, false, 1, true, false},
                    PressCase{300, 650, 0, true, false, 1, false, true},
                    PressCase{100, 650, 0, true, false, 1, true, false},
                    PressCase{640, 360, 0, false, true, 1, true, false},
                    PressCase{30, 300, 0, true, false, 0.5f, false, true},
                    PressCase{1259, 211, 0, false, false, 1, true, false},
                    PressCase{1260, 211, 0, false, false, 1, false, false}));

// The area's left edge is inclusive: x 836 keeps panels open, 835 doesn't. At x 1230 only the
// button rows count, so y 150 passes while 75 and 210 fail.
TEST(PanelArea, KeepsPanelsOpenInsideTheAreaAndOnTheSideButtons) {
    EXPECT_TRUE(editor::keepsPanelsOpen(836, 76));
    EXPECT_TRUE(editor::keepsPanelsOpen(1191, 361));
    EXPECT_FALSE(editor::keepsPanelsOpen(835, 200));
    EXPECT_FALSE(editor::keepsPanelsOpen(600, 400));
    EXPECT_TRUE(editor::keepsPanelsOpen(1230, 150));
    EXPECT_FALSE(editor::keepsPanelsOpen(1230, 75));
    EXPECT_FALSE(editor::keepsPanelsOpen(1230, 210));
}

}  // namespace
