/*
 * Drives the gesture code with pointer, stick and clock values and checks what reaches the canvas,
 * the comment pad and the comment list. Most tests call pointer() once per update and move time on
 * with harness.advance(), since taps, holds and stick speed depend on elapsed time. The last suite
 * sends mouse events through whole frames instead, because the order of events within one frame is
 * what it tests. Screen coordinates are twice the canvas coordinates.
 */
#include <string>

#include "editor_app.h"

namespace {

using editor_test::EditorApp;

class Gestures : public EditorApp {
protected:
    void onCanvas() {
        openNote(1);
        app().screen.current = Screen::Canvas;
        app().tools.penSize = 1;
    }
    // One update of the gestures with the pointer state of that frame.
    void pointer(int x, int y, bool pressed, bool held, bool released) {
        app().input.pointerX = x;
        app().input.pointerY = y;
        app().input.pressed = pressed;
        // The press point is set on the pressing update alone, so later updates of a drag still
        // know where it began.
        if (pressed) {
            app().input.pressX = x;
            app().input.pressY = y;
        }
        app().input.held = held;
        app().input.released = released;
        app().updateScreenGestures();
    }
};

TEST_F(Gestures, ATapOnTheCanvasIsADotAndAHoldIsAWave) {
    onCanvas();
    pointer(200, 200, true, true, false);
    harness.advance(100);
    // Released after 100 ms without moving, this counts as a tap, and screen (200, 200) marks
    // canvas pixel (100, 100).
    pointer(200, 200, false, false, true);
    EXPECT_EQ(pixel(100, 100), 2);
    EXPECT_EQ(app().history.undo.size(), 1u);
    EXPECT_TRUE(app().note.dirty);

    pointer(600, 300, true, true, false);
    harness.advance(450);
    // The pointer has stayed down on one spot for 450 ms, which is long enough to start a fill
    // wave.
    pointer(600, 300, false, true, false);
    EXPECT_TRUE(app().fillWave.active);
    harness.advance(100);
    app().stepFillWave();
    EXPECT_EQ(pixel(300, 150), 2);
    // This pixel is 15 below the start at (300, 150), so ten steps cannot have reached it yet.
    EXPECT_EQ(pixel(300, 165), 0);  // ten steps out after 100 ms
    pointer(600, 300, false, false, true);
}

TEST_F(Gestures, ADialogOrAPressOnAControlDrawsNothing) {
    onCanvas();
    app().modal = Modal::EditorOptions;
    pointer(200, 200, true, true, false);
    pointer(200, 200, false, false, true);
    app().modal = Modal::None;
    // The flag covers the whole gesture: the drag onto the canvas must not draw either, and the
    // release clears it for the next press.
    app().input.pressOnControl = true;
    pointer(200, 200, true, true, false);
    pointer(260, 200, false, true, false);
    pointer(260, 200, false, false, true);
    EXPECT_EQ(pixel(100, 100), 0);
    EXPECT_FALSE(app().input.pressOnControl);
}

TEST_F(Gestures, StickPansAZoomedCanvasFromTheSecondUpdate) {
    onCanvas();
    app().canvasView.zoom = 2.0f;
    app().pad.stickX = 1.0f;
    app().pad.stickY = -1.0f;
    app().pad.stickTicks = 0;
    pointer(-1, -1, false, false, false);
    EXPECT_EQ(app().canvasView.panX, 0);  // the first update has no time step
    harness.advance(200);
    pointer(-1, -1, false, false, false);
    // Although 200 ms passed, the step counts as 0.05 s, and 36 units in that time is 720 a
    // second.
    EXPECT_EQ(app().canvasView.panX, 36);  // capped at 0.05 s
    EXPECT_EQ(app().canvasView.panY, -36);
    for (int i = 0; i < 40; ++i) {
        harness.advance(50);
        pointer(-1, -1, false, false, false);
    }
    // At zoom 2 the canvas measures 2560 by 1440 on a 1280 by 720 screen. Half the excess is 640
    // and 360, where the pan stops although 40 more steps of 36 would go further.
    EXPECT_EQ(app().canvasView.panX, 640);
    EXPECT_EQ(app().canvasView.panY, -360);

    app().canvasView.zoom = 1.0f;
    app().canvasView.panX = 5;
    harness.advance(50);
    pointer(-1, -1, false, false, false);
    EXPECT_EQ(app().canvasView.panX, 5);  // only a zoomed canvas pans
}

TEST_F(Gestures, TheCommentPadDrawsIndexOneInItsBand) {
    openNote(1);
    app().screen.current = Screen::PostComment;
    app().tools.penSize = 1;
    app().comments.drawingDirty = false;
    pointer(300, 300, true, true, false);
    pointer(300, 300, false, false, true);
    EXPECT_EQ(app().comments.drawing[150 * 640 + 150], 1);
    EXPECT_TRUE(app().comments.drawingDirty);
    // Strokes on the pad leave the note's undo history alone.
    EXPECT_TRUE(app().history.undo.empty());

    app().comments.drawingDirty = false;
    app().strokeAt(700, 700, true);  // the pad's own mapping: canvas (350, 350)
    EXPECT_EQ(app().comments.drawing[350 * 640 + 350], 1);
    EXPECT_TRUE(app().comments.drawingDirty);
}

TEST_F(Gestures, TheCommentListScrollsByDragAndStick) {
    app().screen.current = Screen::Comments;
    app().comments.scroll = 0;
    pointer(600, 500, true, true, false);
    pointer(600, 400, false, true, false);
    EXPECT_EQ(app().comments.scroll, 100);
    // The pointer moves 300 down from a scroll of 100, which would give -200, so the scroll stops
    // at 0.
    pointer(600, 700, false, true, false);
    EXPECT_EQ(app().comments.scroll, 0);  // never above the top
    pointer(600, 700, false, false, true);
    EXPECT_FALSE(app().comments.dragging);

    // So small a deflection does not scroll the list.
    app().pad.stickY = 0.18f;
    app().comments.stickTicks = app().now();
    harness.advance(50);
    pointer(-1, -1, false, false, false);
    EXPECT_EQ(app().comments.scroll, 0);
    app().pad.stickY = 1.0f;
    // No time passes between these two updates, yet the second one scrolls: the 50 ms still
    // counts, because the update with the weak stick did not use it up.
    pointer(-1, -1, false, false, false);
    EXPECT_EQ(app().comments.scroll, 35);  // 700 units a second for 0.05 s
}

// Real events through the pump: a quick drag delivers the press and the first motion in one frame.
// The stroke still starts where the pointer went down, on the canvas and on the comment pad alike.
struct SameFrameCase {
    const char* name;
    Screen screen;
};
class SameFramePress : public EditorApp, public testing::WithParamInterface<SameFrameCase> {};

TEST_P(SameFramePress, AStrokeStartsAtThePressPoint) {
    openNote(1);
    app().tools.penSize = 1;
    // Current and target are set alike, with phase 0, so that no change of screen is under way
    // when the mouse events arrive.
    app().screen.current = app().screen.target = GetParam().screen;
    app().screen.phase = 0;
    harness.advance(300);
    harness.frame();
    harness.present();
    // Press at (400, 300), already at (600, 300) when the frame looks; then down to (600, 500).
    harness.mouseDown(400, 300);
    // Both events wait for the same frame(). A stroke begun at the position seen there would start
    // at canvas x 300 and miss the whole top edge.
    harness.mouseMove(600, 300);
    harness.frame();
    harness.present();
    harness.advance(16);
    harness.mouseMove(600, 500);
    harness.frame();
    harness.present();
    harness.advance(16);
    harness.mouseUp(600, 500);
    harness.frame();
    harness.screenshot(std::string("same-frame-press-") + GetParam().name);
    harness.present();
    // Both screens show canvas pixel (x, y) at twice its coordinates.
    auto inked = [&](int x, int y) {
        const std::size_t at = static_cast<std::size_t>(y) * 640 + static_cast<std::size_t>(x);
        return GetParam().screen == Screen::Canvas ? pixel(x, y) != 0 : app().comments.drawing[at] != 0;
    };
    // The press maps to canvas (200, 150), the first move to (300, 150) and the second to (300,
    // 250), so the stroke forms two sides of a rectangle.
    for (int x = 200; x <= 300; x += 5) EXPECT_TRUE(inked(x, 150)) << "top edge at x " << x;
    for (int y = 150; y <= 250; y += 5) EXPECT_TRUE(inked(300, y)) << "right edge at y " << y;
}

INSTANTIATE_TEST_SUITE_P(Screens, SameFramePress,
                         testing::Values(SameFrameCase{"Canvas", Screen::Canvas},
                                         SameFrameCase{"CommentPad", Screen::PostComment}),
                         [](const testing::TestParamInfo<SameFrameCase>& p) { return std::string(p.param.name); });

}  // namespace
