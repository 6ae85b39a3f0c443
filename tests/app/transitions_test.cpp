/*
 * Checks the timed effects laid over a screen: the white fade between screens, the busy indicator
 * and the short flash. Time is the harness clock, moved by advance() or setTicks(), so limits can
 * be tested to the millisecond without waiting. Assigning to app().screen starts a fade, and
 * advanceTransition() takes it from phase 1 (out) through phase 2 (in) to 0 (idle). beginLoading()
 * and endLoading() count nested busy periods, and the length of the whole decides whether an
 * after-image follows.
 */
#include <gtest/gtest.h>

#include "support/app_harness.h"

namespace {

class Transitions : public testing::Test {
protected:
    // The 600 ms outlast the fade-in of the title, so a test begins idle on Screen::Title. The
    // cues are cleared last, which lets tests compare harness.played with their own cues alone.
    void SetUp() override {
        ASSERT_TRUE(harness.start());
        harness.advance(600);
        app().advanceTransition();
        ASSERT_EQ(app().screen.phase, 0);
        harness.played.clear();
    }
    App& app() { return harness.app(); }
    // The alpha of the white overlay alone, drawn over black.
    int overlayAlpha() {
        // White at alpha a over black gives a in each channel, so the red channel can be read as
        // the alpha.
        SDL_SetRenderDrawColor(app().renderer, 0, 0, 0, 255);
        SDL_RenderClear(app().renderer);
        app().renderTransition();
        return harness.pixel(10, 10).r;
    }
    AppHarness harness;
};

TEST_F(Transitions, TheSameScreenWhileIdleDoesNothing) {
    app().screen = Screen::Title;
    EXPECT_EQ(app().screen.phase, 0);
    app().advanceTransition();
    EXPECT_TRUE(harness.played.empty());
}

TEST_F(Transitions, FadeOutSwapsAfter250msAndFadesIn) {
    const std::uint32_t start = app().seams.ticks;
    app().screen = Screen::Library;
    EXPECT_EQ(app().screen.phase, 1);
    EXPECT_EQ(app().screen.startTicks, start);
    harness.advance(125);
    app().advanceTransition();
    // Half of the 250 ms gives 127.5, rounded up to 128.
    EXPECT_EQ(overlayAlpha(), 128);
    // Now at 249 ms, the last moment at which the old screen is still current.
    harness.advance(124);
    app().advanceTransition();
    EXPECT_EQ(app().screen.current, Screen::Title);
    harness.advance(1);
    app().advanceTransition();
    EXPECT_EQ(app().screen.current, Screen::Library);
    EXPECT_EQ(app().screen.phase, 2);
    EXPECT_EQ(overlayAlpha(), 255);
    harness.advance(125);
    // The overlay follows the clock when it is drawn; no advanceTransition() is needed in between.
    EXPECT_EQ(overlayAlpha(), 128);
    harness.advance(125);
    app().advanceTransition();
    EXPECT_EQ(app().screen.phase, 0);
    EXPECT_EQ(overlayAlpha(), 0);
    // One cue for the whole change, not one for each half of the fade.
    EXPECT_EQ(harness.played, (std::vector<std::pair<std::string, int>>{{"screen_swap", 15}}));
}

TEST_F(Transitions, TheSameTargetDoesNotRestartAndAnotherRetargetsWithItsCue) {
    app().screen = Screen::Library;
    app().advanceTransition();
    harness.advance(100);
    const std::uint32_t started = app().screen.startTicks;
    app().screen = Screen::Library;
    EXPECT_EQ(app().screen.startTicks, started);
    app().advanceTransition();
    EXPECT_EQ(harness.played.size(), 1u);
    // A different target during the fade-out starts the 250 ms anew and adds a second cue, whereas
    // the repeated Library above changed neither.
    app().screen = Screen::Settings;
    EXPECT_EQ(app().screen.startTicks, app().seams.ticks);
    EXPECT_EQ(app().screen.target, Screen::Settings);
    app().advanceTransition();
    EXPECT_EQ(harness.played.size(), 2u);
    harness.advance(250);
    app().advanceTransition();
    EXPECT_EQ(app().screen.current, Screen::Settings);
}

TEST_F(Transitions, TicksWrapAroundAt32Bits) {
    harness.setTicks(0xFFFFFF00u);
    app().screen = Screen::Library;
    // In 32 bits 0x10 - 0xFFFFFF00 is 0x110, or 272, which is past the 250 ms. Comparing the two
    // tick values directly would make the clock seem to run backwards.
    harness.setTicks(0x00000010u);  // 272 ms later
    app().advanceTransition();
    EXPECT_EQ(app().screen.current, Screen::Library);
    EXPECT_EQ(app().screen.phase, 2);
}

TEST_F(Transitions, ABusyPeriodOf999msShowsNothing) {
    app().beginLoading();
    harness.advance(999);
    app().endLoading();
    // The after-image needs a full 1000 ms; the length is recorded in either case.
    EXPECT_FALSE(app().loading.outro);
    EXPECT_EQ(app().loading.lastMs, 999u);
}

TEST_F(Transitions, ABusyPeriodOf1000msLeavesAnAfterImage) {
    app().beginLoading();
    harness.advance(1000);
    app().endLoading();
    EXPECT_TRUE(app().loading.outro);
    EXPECT_EQ(app().loading.endTicks, app().seams.ticks);
    harness.advance(400);
    SDL_SetRenderDrawColor(app().renderer, 255, 255, 255, 255);
    SDL_RenderClear(app().renderer);
    app().renderBusyIndicator();
    EXPECT_LT(harness.pixel(10, 10).r, 255);  // the dim veil
    harness.advance(400);
    // Drawing is what ends the after-image: at 800 ms this call clears the outro flag.
    app().renderBusyIndicator();
    EXPECT_FALSE(app().loading.outro);
}

TEST_F(Transitions, NestedPeriodsMeasureFromTheFirstBeginToTheLastEnd) {
    app().beginLoading();
    harness.advance(600);
    app().beginLoading();
    harness.advance(600);
    // The inner end just lowers the depth from 2 to 1; the period is measured at the outer one,
    // 600 + 600 = 1200 ms.
    app().endLoading();
    EXPECT_EQ(app().loading.depth, 1);
    EXPECT_FALSE(app().loading.outro);
    app().endLoading();
    EXPECT_EQ(app().loading.lastMs, 1200u);
    EXPECT_TRUE(app().loading.outro);
    // One end too many leaves the depth at 0 instead of taking it to -1, which would upset the
    // next period.
    app().endLoading();
    EXPECT_EQ(app().loading.depth, 0);
}

TEST_F(Transitions, TheFigureSlidesInAfterASecondAboveTheBottomRightPills) {
    app().beginLoading();
    // (ticks / 90) % 8 picks the frame; stay on one whole-frame boundary for a stable picture.
    harness.advance(1300);
    SDL_SetRenderDrawColor(app().renderer, 255, 255, 255, 255);
    SDL_RenderClear(app().renderer);
    app().renderBusyIndicator();
    int figure = 0;
    int outside = 0;
    for (int x = 1100; x < 1280; x += 2) {
        for (int y = 520; y < 720; y += 2) {
            // A pixel counts as part of the figure if its green is more than 20 above its red,
            // which leaves out the greys of a dimmed white background.
            if (harness.pixel(x, y).g <= harness.pixel(x, y).r + 20) continue;
            const bool in = x >= 1280 - kBusyFigureSize && y >= kBusyFigureFoot - kBusyFigureSize && y < kBusyFigureFoot;
            ++(in ? figure : outside);
        }
    }
    EXPECT_GT(figure, 20);  // the green figure is fully in
    EXPECT_EQ(outside, 0);
    app().endLoading();
}

TEST_F(Transitions, TheReleaseCheckShowsTheFigureAtOnce) {
    app().updateCheck.running = true;
    app().beginLoading();
    SDL_SetRenderDrawColor(app().renderer, 255, 255, 255, 255);
    SDL_RenderClear(app().renderer);
    // The clock has not moved since beginLoading(); the veil shows at once because
    // updateCheck.running is set.
    app().renderBusyIndicator();
    EXPECT_LT(harness.pixel(10, 10).r, 255);
    app().updateCheck.running = false;
    app().endLoading();
}

TEST_F(Transitions, TheFlashFadesOutIn125ms) {
    app().flash.active = true;
    app().flash.startTicks = app().seams.ticks;
    SDL_SetRenderDrawColor(app().renderer, 255, 255, 255, 255);
    SDL_RenderClear(app().renderer);
    app().renderFlash();
    // (18, 20, 28) at alpha 72 over white.
    EXPECT_NEAR(harness.pixel(5, 5).r, 255 - (255 - 18) * 72 / 255, 1);
    harness.advance(124);
    app().renderFlash();
    EXPECT_TRUE(app().flash.active);
    // renderFlash() itself clears the active flag once 125 ms have passed.
    harness.advance(1);
    app().renderFlash();
    EXPECT_FALSE(app().flash.active);
}

}  // namespace
