/*
 * Plays the canvas screen through the headless harness: tests open a note with a given number of
 * frames, put the editor or view into some state, click at window coordinates and read the result
 * back from the app. At zoom 1 the window shows the 640 x 360 canvas at double size, so a window
 * point is twice its canvas point. Controls answer only when they are fully revealed, which is why
 * a test that has hidden them first lets them slide back. The last test feeds raw motion and focus
 * events, giving each a frame of its own.
 */
#include <algorithm>

#include "screen_app.h"

namespace {

using CanvasScreen = editor_test::ScreenApp<Screen::Canvas>;

// Frame indexes count from zero, so 3 is the last of four. Five back from 3 would pass zero and
// must stop there, while next adds a fifth frame and moves to index 4.
TEST_F(CanvasScreen, BackFiveStepsToFrameZeroAndNextOnTheLastFrameAppends) {
    openNote(4);
    app().editor.frame = 3;
    clickAt(990, 668);  // back five
    EXPECT_EQ(app().editor.frame, 0u);
    app().editor.frame = 3;
    clickAt(1135, 668);  // next
    EXPECT_EQ(app().note.document.frames.size(), 5u);
    EXPECT_EQ(app().editor.frame, 4u);
}

TEST_F(CanvasScreen, ClicksAreIgnoredWhileTheControlsSlide) {
    openNote(4);
    app().editor.frame = 3;
    app().canvasView.uiReveal = 0.5f;
    app().canvasView.revealTicks = app().now();  // the slide has just begun coming back
    harness.click(930, 668);                     // first, at its resting place
    harness.frame();
    // A click that got through would have gone to frame 0.
    EXPECT_EQ(app().editor.frame, 3u);
}

TEST_F(CanvasScreen, AClickInsideThePanelAreaKeepsTheColourPanelAndOutsideClosesIt) {
    openNote(1);
    app().canvasView.colorPanel = true;
    clickAt(1100, 330);  // empty space of the panel area
    EXPECT_TRUE(app().canvasView.colorPanel);
    clickAt(600, 400);
    EXPECT_FALSE(app().canvasView.colorPanel);
}

TEST_F(CanvasScreen, ASwatchSetsTheInkAndClosesThePanel) {
    openNote(1);
    app().canvasView.colorPanel = true;
    // Fourth column of the second row: swatches are 57 apart across and 54 down, and 18 more lands
    // inside one, giving (1064, 198).
    clickAt(875 + 57 * 3 + 18, 126 + 54 + 18);  // the ninth preset
    EXPECT_EQ(app().editor.ink, 9);
    EXPECT_FALSE(app().canvasView.colorPanel);
}

TEST_F(CanvasScreen, FrameUndoAndEraseControlsWaitForAPhotoConversion) {
    openNote(3);
    // The middle frame leaves room on both sides, so next or first would show as a changed index
    // if either got through.
    app().editor.frame = 1;
    app().photo.pixels.assign(640 * 360 * 4, 0);
    app().photo.layer = 0;
    app().beginPhotoConversion(true);
    clickAt(1135, 668);  // next
    clickAt(930, 668);   // first
    clickAt(710, 664);   // Erase
    EXPECT_EQ(app().editor.frame, 1u);
    EXPECT_EQ(app().note.document.frames.size(), 3u);
    EXPECT_TRUE(app().photo.converting);
}

TEST_F(CanvasScreen, ScreenshotOfADrawnNote) {
    openNote(3);
    app().editor.frame = 1;
    auto& layer = app().note.document.frames[1].layers[0];
    for (int y = 100; y < 260; ++y) {
        for (int x = 200; x < 440; ++x) {
            // A disc of radius 70 around (320, 180), the canvas centre; rows are 640 bytes long,
            // so a pixel's index is y * 640 + x.
            if ((x - 320) * (x - 320) + (y - 180) * (y - 180) < 70 * 70) layer[static_cast<std::size_t>(y) * 640 + static_cast<std::size_t>(x)] = 5;
        }
    }
    app().preferences.grid = false;
    app().canvasView.sizePanel = true;
    app().markDirty();
    harness.frame();
    // The drawn disc shows in the middle of the canvas, in its palette colour.
    const dulk::Color ink = app().note.document.palette[5];
    // Window (640, 360) halves to canvas (320, 180), the disc's centre.
    const SDL_Color shown = harness.pixel(640, 360);
    EXPECT_EQ(shown.r, ink.r);
    EXPECT_EQ(shown.g, ink.g);
    EXPECT_EQ(shown.b, ink.b);
    EXPECT_FALSE(harness.screenshot("canvas_screen").empty());
    harness.present();
}

}  // namespace

// Alt-Tab while drawing: the stroke ends as a release would end it, without any click.
TEST_F(CanvasScreen, LosingFocusMidStrokeKeepsTheStrokeAndFreesTheControls) {
    openNote(1);
    auto step = [this](SDL_Event event) {
        harness.push(event);
        harness.advance(16);
        harness.frame();
        harness.present();
    };
    auto motion = [](int x, int y) {
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.x = x;
        event.motion.y = y;
        return event;
    };
    auto windowEvent = [](SDL_WindowEventID id) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = static_cast<Uint8>(id);
        return event;
    };
    harness.mouseDown(400, 300);
    step(motion(400, 300));
    // Ten moves of 20 pixels, so with the press at 400 the stroke spans 200 window pixels.
    for (int x = 420; x <= 600; x += 20) step(motion(x, 300));
    ASSERT_TRUE(app().stroke.started);
    step(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    step(windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    EXPECT_FALSE(app().stroke.started);
    for (int i = 0; i < 20; ++i) step(motion(120, 665));  // the controls slide back
    // Checked before the menu click, since a click during the slide would be ignored and the test
    // would fail for the wrong reason.
    ASSERT_EQ(app().canvasView.uiReveal, 1.0f);

    // A copy, not a reference: it is compared below with the layer as it stands after the click.
    const std::vector<std::uint8_t> drawn = app().note.document.frames[0].layers[0];
    const auto marked = std::count_if(drawn.begin(), drawn.end(), [](std::uint8_t v) { return v != 0; });
    EXPECT_GE(marked, 90);  // 200 screen pixels at half scale
    clickAt(120, 665);      // the menu button
    EXPECT_TRUE(app().canvasView.menuOpen);
    EXPECT_EQ(app().note.document.frames[0].layers[0], drawn);  // the click drew no dot
    // The whole stroke is one undo step and the menu click adds none, so a single undo must blank
    // the layer.
    ASSERT_EQ(app().history.undo.size(), 1u);
    app().undo();
    EXPECT_TRUE(std::all_of(app().note.document.frames[0].layers[0].begin(),
                            app().note.document.frames[0].layers[0].end(), [](std::uint8_t v) { return v == 0; }));
}
