/*
 * Runs whole frames through the harness and checks fades, cues, quitting, the pointer after a
 * touch and dialog changes, then the arithmetic of frame pacing. A step is usually advance() to
 * move the clock, frame() to handle input and draw, and present() to finish. Pixels and
 * screenshots are taken between frame() and present(), while the drawn picture can still be read.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "support/app_harness.h"

namespace {

TEST(MainLoop, TheTitleScreenFadesInAndIsSavedAsAScreenshot) {
    AppHarness harness;
    ASSERT_TRUE(harness.start());
    harness.frame();
    // The first frame is drawn under full white.
    const SDL_Color first = harness.pixel(640, 600);
    EXPECT_EQ(first.r, 255);
    EXPECT_EQ(first.g, 255);
    harness.present();
    harness.advance(500);
    harness.frame();
    // A phase of 0 means that no fade is running; the screenshot would otherwise be washed out by
    // white.
    EXPECT_EQ(harness.app().screen.phase, 0);
    const std::string path = harness.screenshot("title-screen");
    ASSERT_FALSE(path.empty());
    // The "Open Studio" pill body is cream, its label orange.
    const SDL_Color body = harness.pixel(490, 500);
    EXPECT_EQ((std::array<int, 3>{body.r, body.g, body.b}), (std::array<int, 3>{255, 211, 166}));
    harness.present();
}

TEST(MainLoop, OpenStudioFadesToTheLibraryWithItsCues) {
    AppHarness harness;
    ASSERT_TRUE(harness.start());
    harness.advance(600);
    harness.frame();
    harness.present();
    harness.played.clear();
    harness.click(640, 500);
    harness.frame();
    harness.present();
    EXPECT_EQ(harness.app().screen.target, Screen::Library);
    EXPECT_EQ(harness.app().screen.phase, 1);
    // The pointer's press and release give the first pair. The pill then adds its own button_on,
    // and opening the library adds folder_open.
    const std::vector<std::pair<std::string, int>> expected = {
        {"button_on", 50}, {"button_off", 51}, {"button_on", 50}, {"folder_open", 15}};
    EXPECT_EQ(harness.played, expected);
    // Right after the click only the target has changed. The current screen is swapped partway
    // through the fade, and that is when screen_swap plays.
    harness.advance(250);
    harness.frame();
    harness.present();
    EXPECT_EQ(harness.app().screen.current, Screen::Library);
    EXPECT_EQ(harness.played.back(), (std::pair<std::string, int>{"screen_swap", 15}));
}

TEST(MainLoop, TheQuitEventEndsTheLoopAfterThatFrame) {
    AppHarness harness;
    ASSERT_TRUE(harness.start());
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    harness.push(quit);
    harness.frame();
    EXPECT_FALSE(harness.app().running);
}

TEST(MainLoop, ALiftedFingerParksThePointerAfterThePresent) {
    AppHarness harness;
    ASSERT_TRUE(harness.start());
    SDL_Event up{};
    up.type = SDL_FINGERUP;
    up.tfinger.x = 0.5f;
    up.tfinger.y = 0.5f;
    harness.push(up);
    harness.frame();
    // The pointer stays where the finger lifted for this frame, so widgets can still see what was
    // released. Only present() moves it to -1, -1, away from everything.
    EXPECT_EQ(harness.app().input.pointerX, 640);
    harness.present();
    EXPECT_EQ(harness.app().input.pointerX, -1);
    EXPECT_EQ(harness.app().input.pointerY, -1);
}

TEST(MainLoop, OpeningADialogPlaysPopupOnceAndClosingSlidesOut) {
    AppHarness harness;
    ASSERT_TRUE(harness.start());
    harness.advance(600);
    harness.frame();
    harness.played.clear();
    App& app = harness.app();
    app.modal = Modal::Credits;
    harness.frame();
    // The second frame with the same dialog must not play the cue again.
    harness.frame();
    EXPECT_EQ(harness.played, (std::vector<std::pair<std::string, int>>{{"popup", 15}}));
    // Going straight from one dialog to another counts as a new opening: it plays the cue again
    // and starts no closing slide.
    app.modal = Modal::EditorOptions;
    harness.frame();
    EXPECT_EQ(harness.played.size(), 2u);
    EXPECT_FALSE(app.modalAnim.closing);
    app.modal = Modal::None;
    harness.frame();
    EXPECT_TRUE(app.modalAnim.closing);
    // The modal is already None, so the animation has to remember which dialog it is sliding out.
    EXPECT_EQ(app.modalAnim.kind, Modal::EditorOptions);
}

}  // namespace

namespace {

// The interval is 1000000 divided by the rate, rounded down: 144 gives 6944. The wait is what
// remains of it, 16666 - 5000 = 11666, and stops at 0 when the frame took as long or longer.
TEST(FramePacing, WaitsOutTheRestOfTheRefreshIntervalOnly) {
    EXPECT_EQ(refreshIntervalMicros(60), 16666u);
    EXPECT_EQ(refreshIntervalMicros(0), 16666u);   // unknown: 60 Hz
    EXPECT_EQ(refreshIntervalMicros(-5), 16666u);
    EXPECT_EQ(refreshIntervalMicros(144), 6944u);
    EXPECT_EQ(paceWaitMicros(5000, 16666), 11666u);
    EXPECT_EQ(paceWaitMicros(16666, 16666), 0u);
    EXPECT_EQ(paceWaitMicros(40000, 16666), 0u);   // a slow frame is not waited for
}

}  // namespace
