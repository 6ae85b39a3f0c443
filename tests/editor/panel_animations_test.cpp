/*
 * Checks how updatePanelAnimations moves two reveal values between 0 and 1 on the test clock. An
 * update turns the ticks since the previous one into a step, so the tests advance the clock
 * between updates. The menu covers about 14 units a second and the canvas controls 8.
 */
#include "editor_app.h"

namespace {

using editor_test::EditorApp;

class PanelAnimations : public EditorApp {};

TEST_F(PanelAnimations, TheMenuPopsOutInAboutSeventyMilliseconds) {
    app().canvasView.menuTicks = 0;
    app().canvasView.menuReveal = 0.0f;
    app().canvasView.menuOpen = true;
    app().updatePanelAnimations();
    EXPECT_EQ(app().canvasView.menuReveal, 0.0f);
    harness.advance(35);
    app().updatePanelAnimations();
    EXPECT_NEAR(app().canvasView.menuReveal, 0.49f, 0.01f);
    harness.advance(40);
    app().updatePanelAnimations();
    EXPECT_EQ(app().canvasView.menuReveal, 1.0f);
    app().canvasView.menuOpen = false;
    harness.advance(500);  // a slow frame counts as 0.05 s
    app().updatePanelAnimations();
    // The capped step is 0.05 x 14 = 0.7, which leaves 0.3; an uncapped half second would have
    // closed the menu at once.
    EXPECT_NEAR(app().canvasView.menuReveal, 0.3f, 0.01f);
}

TEST_F(PanelAnimations, TheControlsSlideAwayWhileAPressDrawsOnTheCanvas) {
    app().screen.current = Screen::Canvas;
    app().canvasView.revealTicks = 0;
    app().stroke.started = true;
    app().updatePanelAnimations();
    EXPECT_EQ(app().canvasView.uiReveal, 1.0f);  // the first update has no time step
    harness.advance(62);
    app().updatePanelAnimations();
    EXPECT_NEAR(app().canvasView.uiReveal, 0.504f, 0.001f);
    harness.advance(100);
    app().updatePanelAnimations();
    EXPECT_EQ(app().canvasView.uiReveal, 0.0f);
    app().stroke.started = false;
    // 0.125 s x 8 is one full slide. The menu's 0.05 s cap does not apply here, or the value would
    // stop at 0.4.
    harness.advance(125);
    app().updatePanelAnimations();
    EXPECT_EQ(app().canvasView.uiReveal, 1.0f);

    app().screen.current = Screen::Library;
    app().stroke.started = true;
    app().canvasView.uiReveal = 0.5f;
    harness.advance(10);
    app().updatePanelAnimations();
    EXPECT_GT(app().canvasView.uiReveal, 0.5f);  // only the canvas hides its controls
}

}  // namespace
