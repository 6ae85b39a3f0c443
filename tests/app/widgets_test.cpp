/*
 * Calls the app's widget functions directly on a started app and checks which of them react to the
 * pointer, what they play and where they draw. The usual path is releaseAt, which fakes a finished
 * click, then one widget call, then a look at its result, at the consumed flag and at the cues the
 * harness recorded. That input state is shared, so a widget that takes a click hides it from those
 * called later, and a test needs a new release for each click it expects.
 */
#include <gtest/gtest.h>

#include "support/app_harness.h"

namespace {

class Widgets : public testing::Test {
protected:
    // Puts the app on the library screen with no transition under way, and drops cues recorded
    // during the start so that later counts begin at zero.
    void SetUp() override {
        ASSERT_TRUE(harness.start());
        app().screen.phase = 0;
        app().screen.current = Screen::Library;
        harness.played.clear();
    }
    App& app() { return harness.app(); }
    // The input is rebuilt from scratch, which also clears the consumed mark of an earlier click.
    void releaseAt(int x, int y) {
        app().input = InputState{};
        app().input.pointerX = x;
        app().input.pointerY = y;
        app().input.released = true;
    }
    AppHarness harness;
};

// The left and top edges belong to the rectangle, the right and bottom ones do not: with x 100 and
// width 100, 199 is inside and 200 is outside.
TEST_F(Widgets, HitIsAHalfOpenRectangle) {
    struct Case {
        int x, y;
        bool inside;
    };
    for (const Case c : {Case{100, 50, true}, Case{199, 89, true}, Case{200, 50, false}, Case{100, 90, false},
                         Case{99, 50, false}, Case{100, 49, false}}) {
        releaseAt(c.x, c.y);
        EXPECT_EQ(app().hit({100, 50, 100, 40}), c.inside) << c.x << "," << c.y;
    }
}

// The point 150, 70 lies in both rectangles, so call order alone decides. One recorded cue shows
// that the second pill stayed silent too.
TEST_F(Widgets, OnlyTheFirstOverlappingWidgetTakesTheClick) {
    releaseAt(150, 70);
    EXPECT_TRUE(app().pill("First", {100, 50, 100, 40}, false, 20, "button_on"));
    EXPECT_FALSE(app().pill("Second", {120, 60, 100, 40}, false, 20, "button_on"));
    EXPECT_TRUE(app().input.consumed);
    EXPECT_EQ(harness.played.size(), 1u);
}

// Each blocking state is set alone and undone before the next, so a refusal has one possible
// cause. The first click proves that the spot works when nothing blocks it.
TEST_F(Widgets, NothingReactsInTheBlockedStates) {
    auto clicked = [this]() {
        releaseAt(150, 70);
        return app().hit({100, 50, 100, 40});
    };
    ASSERT_TRUE(clicked());
    app().modal = Modal::Credits;
    EXPECT_FALSE(clicked());
    // With a modal open, this flag is what lets widgets react again.
    app().modalWidgetsLive = true;
    EXPECT_TRUE(clicked());
    app().modalWidgetsLive = false;
    app().modal = Modal::None;
    app().modalAnim.closing = true;
    EXPECT_FALSE(clicked());
    app().modalAnim.closing = false;
    app().screen.phase = 2;
    EXPECT_FALSE(clicked());
    app().screen.phase = 0;
    app().updateCheck.running = true;
    EXPECT_FALSE(clicked());
    app().updateCheck.running = false;
    app().screen.current = Screen::Canvas;
    // On the canvas, widgets wake up between 0.998 and 0.999 of the reveal, so they stay dead
    // until it is practically complete.
    app().canvasView.uiReveal = 0.998f;
    EXPECT_FALSE(clicked());
    app().canvasView.uiReveal = 0.999f;
    EXPECT_TRUE(clicked());
}

TEST_F(Widgets, ADisabledPillNeverFiresNorChangesItsHover) {
    app().hoverLifts.clear();
    releaseAt(150, 70);
    // The bool just before the cue is what disables this pill; the earlier one is also false for
    // pills that fire.
    EXPECT_FALSE(app().pill("Off", {100, 50, 100, 40}, false, 20, false, "button_on"));
    EXPECT_FALSE(app().dangerPill("Off", {100, 50, 100, 40}, 20, false));
    EXPECT_FALSE(app().imagePill("ui/icons/Play.png", {100, 50, 100, 40}, false, "button_on"));
    EXPECT_TRUE(harness.played.empty());
    EXPECT_TRUE(app().hoverLifts.empty());
    EXPECT_FALSE(app().input.consumed);
}

// The click counts whatever the cue is: an empty one plays nothing, and "tool_color" comes out as
// "popup_select". A danger pill takes no cue argument and plays "button_on" with 50 in place of
// 15.
TEST_F(Widgets, PillCuesAreRoutedByName) {
    struct Case {
        const char* cue;
        std::vector<std::pair<std::string, int>> played;
    };
    const std::vector<Case> cases = {{"", {}},
                                     {"folder_open", {{"folder_open", 15}}},
                                     {"tool_color", {{"popup_select", 15}}},
                                     {"cursor_cancel", {{"cursor_cancel", 15}}}};
    for (const Case& c : cases) {
        harness.played.clear();
        releaseAt(150, 70);
        EXPECT_TRUE(app().pill("P", {100, 50, 100, 40}, false, 20, c.cue));
        EXPECT_EQ(harness.played, c.played) << c.cue;
    }
    harness.played.clear();
    releaseAt(150, 70);
    EXPECT_TRUE(app().dangerPill("Delete", {100, 50, 100, 40}, 20, true));
    EXPECT_EQ(harness.played, (std::vector<std::pair<std::string, int>>{{"button_on", 50}}));
}

TEST_F(Widgets, HoverEasesInAndALiftedFingerDropsIt) {
    app().input = InputState{};
    EXPECT_EQ(app().hoverLift(10, 20, true), 2);   // 0.62 of the way: lroundf(1.86)
    // The second step covers 0.62 of what is left: 1.86 + 0.62 * 1.14 is about 2.57, which rounds
    // to 3.
    EXPECT_EQ(app().hoverLift(10, 20, true), 3);
    EXPECT_EQ(app().hoverLifts.count((10ULL << 32) | 20ULL), 1u);
    // A lifted finger has no place to hover, so the lift falls to zero at once instead of easing
    // out, even though the caller still passes true.
    app().input.touchLifted = true;
    EXPECT_EQ(app().hoverLift(10, 20, true), 0);
    EXPECT_EQ(app().hoverLifts[(10ULL << 32) | 20ULL], 0.0f);
}

TEST_F(Widgets, APressedPillIsDrawnLowerButClickedAtRest) {
    app().input = InputState{};
    app().input.pointerX = 150;
    app().input.pointerY = 52;
    app().input.held = true;
    app().hoverLifts.clear();
    // On a black target, the bright pixels checked below can only come from the pill.
    SDL_SetRenderDrawColor(app().renderer, 0, 0, 0, 255);
    SDL_RenderClear(app().renderer);
    app().pill("", {100, 50, 100, 40}, false, 20, "");
    // Lift 2 and press offset 4: the body starts at y 52, the rim 3 above it.
    EXPECT_EQ(harness.pixel(150, 49).r, 255);
    EXPECT_EQ(harness.pixel(150, 53).g, 211);
}

TEST_F(Widgets, APlayControlStartsOrStopsPlayback) {
    releaseAt(1070, 660);
    app().playback.playing = true;
    app().playControl({1044, 633, 70, 66});
    EXPECT_FALSE(app().playback.playing);
    EXPECT_TRUE(app().input.consumed);
}

TEST_F(Widgets, AnIconlessActionPillStillFires) {
    releaseAt(150, 70);
    EXPECT_TRUE(app().actionPill("ui/icons/None.png", "Label", {100, 50, 100, 40}, false, ""));
    // A fresh release, so that a click consumed by the first pill cannot hide the second one's
    // answer.
    releaseAt(150, 70);
    EXPECT_TRUE(app().imagePill("ui/icons/None.png", {100, 50, 100, 40}, true, ""));
}

}  // namespace
