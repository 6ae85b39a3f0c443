/*
 * Drives the drawing code with made-up pointer input and clock values, so that every time and
 * distance limit can be hit exactly. The PressGesture tests run whole presses on an EditBench: a
 * press first waits, then turns into a dot, a fill or a stroke, and adds one undo step. The later
 * tests call the parts beneath directly: the two smoothing methods, the step that paints or
 * buffers points, the check for a valid target, and the comment pad. Screen positions are halved
 * to get canvas positions unless a test sets another mapping.
 */
#include <gtest/gtest.h>

#include "edit_bench.h"
#include "editor/stroke.h"

namespace {

using editor::PointerInput;
using editor_test::EditBench;

// Drives the press gesture one update at a time with hand-set ticks.
struct Gesture {
    explicit Gesture(EditBench& target) : bench(target) {}

    void step(PointerInput pointer, std::uint32_t now) {
        // Built again for each step, after any change a test has made to the bench since the last
        // one.
        auto context = bench.context();
        editor::pressGestureStep(context, pointer, pressOnControl, now);
    }
    // Only the press fills in pressX and pressY. The updates from hold and up leave them unset, so
    // a gesture has to remember where it began.
    void down(int x, int y, std::uint32_t now) {
        PointerInput pointer{x, y, true, true, false};
        pointer.pressX = x;
        pointer.pressY = y;
        step(pointer, now);
    }
    void hold(int x, int y, std::uint32_t now) { step({x, y, false, true, false}, now); }
    void up(int x, int y, std::uint32_t now) { step({x, y, false, false, true}, now); }

    EditBench& bench;
    // Kept between steps because it belongs to the whole press. A test sets it before the press,
    // and the gesture clears it at the release.
    bool pressOnControl = false;
};

class PressGesture : public testing::Test {
protected:
    // With a pen of size 1 a position paints a single pixel, so painted() can be compared with
    // exact counts.
    PressGesture() { bench.tools.penSize = 1; }
    // Declared before gesture, which keeps a reference to it.
    EditBench bench;
    Gesture gesture{bench};
};

TEST_F(PressGesture, ReleasedBefore450msIsADot) {
    gesture.down(200, 200, 1000);
    // 449 ms after the press, one short of the fill, so the choice is still open and only the
    // release settles it as a dot.
    gesture.hold(200, 200, 1449);
    EXPECT_TRUE(bench.press.deferred);
    gesture.up(200, 200, 1449);
    EXPECT_EQ(bench.painted(), 1);
    // Screen (200, 200) is canvas (100, 100), and 2 is the value the bench's pen paints.
    EXPECT_EQ(bench.at(100, 100), 2);
    EXPECT_EQ(bench.history.undo.size(), 1u);
    EXPECT_FALSE(bench.wave.active);
    EXPECT_FALSE(bench.stroke.started);
}

TEST_F(PressGesture, HeldStill450msIsAFillThatPaintsNothingMore) {
    gesture.down(200, 200, 1000);
    // The pointer has moved by (2, 1), a squared distance of 5, which still counts as held still.
    // The time is exactly 450 ms, so the limit itself already fills.
    gesture.hold(202, 201, 1450);
    EXPECT_TRUE(bench.press.fill);
    EXPECT_TRUE(bench.wave.active);
    EXPECT_EQ(bench.painted(), 0);  // the wave reveals the fill later
    gesture.hold(400, 300, 1500);   // moving afterwards draws nothing
    gesture.up(400, 300, 1600);
    EXPECT_EQ(bench.painted(), 0);
    EXPECT_EQ(bench.history.undo.size(), 1u);

    auto context = bench.context();
    // The wave moves on only when it is stepped, so the clock is advanced by hand until it ends.
    // The layer was blank, so the fill reaches all its pixels.
    for (std::uint32_t t = 1600; bench.wave.active; t += 100) editor::fillWaveStep(context, t);
    EXPECT_EQ(bench.painted(), 640 * 360);
}

TEST_F(PressGesture, MovingMoreThanFiveUnitsStartsAStrokeAtThePressPoint) {
    gesture.down(200, 200, 1000);
    gesture.hold(205, 200, 1010);  // distance squared 25: still waiting
    EXPECT_TRUE(bench.press.deferred);
    EXPECT_EQ(bench.painted(), 0);
    gesture.hold(205, 201, 1020);  // 26
    EXPECT_FALSE(bench.press.deferred);
    EXPECT_EQ(bench.history.undo.size(), 1u);
    EXPECT_EQ(bench.at(100, 100), 2);
    // The stroke runs from the press at x 200 to x 205, canvas 100 to 102. Starting at the current
    // position would lose the part drawn while the press was waiting.
    EXPECT_EQ(bench.at(102, 100), 2);
    gesture.hold(240, 200, 1030);
    gesture.up(240, 200, 1040);
    EXPECT_EQ(bench.at(120, 100), 2);
    EXPECT_EQ(bench.history.undo.size(), 1u);
}

TEST_F(PressGesture, APressOnAControlNeverDraws) {
    gesture.pressOnControl = true;
    gesture.down(200, 200, 0);
    gesture.hold(260, 200, 10);
    gesture.up(260, 200, 20);
    EXPECT_EQ(bench.painted(), 0);
    EXPECT_TRUE(bench.history.undo.empty());
    // If it stayed set, the next press on the canvas would be ignored too.
    EXPECT_FALSE(gesture.pressOnControl);  // cleared at the release
}

TEST_F(PressGesture, AnOpenPanelOrDialogStartsNothing) {
    // The last two flags stand for an open panel and an open dialog. Each gets its own press and
    // release, as a release alone could otherwise leave a dot.
    gesture.step({200, 200, true, true, false, false, true}, 0);
    gesture.step({200, 200, false, false, true, false, true}, 10);
    gesture.step({200, 200, true, true, false, true, false}, 20);
    gesture.step({200, 200, false, false, true, true, false}, 30);
    EXPECT_EQ(bench.painted(), 0);
    EXPECT_TRUE(bench.history.undo.empty());
}

TEST_F(PressGesture, DraggingOntoTheCanvasFromBesideItDrawsAsOneStep) {
    bench.mapping = editor::canvasMapping(0.5f, 0, 0);  // canvas from (320, 180) to (960, 540)
    gesture.down(100, 300, 0);
    gesture.hold(200, 300, 10);
    EXPECT_EQ(bench.painted(), 0);
    gesture.hold(330, 300, 20);
    gesture.hold(350, 300, 30);
    gesture.up(360, 300, 40);
    EXPECT_EQ(bench.history.undo.size(), 1u);
    // At this scale a screen pixel is a canvas pixel, so x 330 to 360 less 320 gives 10 to 40. The
    // release position is drawn as well, since the last hold reached only 30.
    EXPECT_EQ(bench.painted(), 31);  // canvas x 10..40 of row 120
}

TEST_F(PressGesture, LeavingTheCanvasMidStrokeLeavesAGap) {
    bench.mapping = editor::canvasMapping(0.5f, 0, 0);
    gesture.down(400, 300, 0);
    gesture.hold(410, 300, 10);
    gesture.hold(1000, 300, 20);  // off the canvas
    gesture.hold(420, 310, 30);   // back elsewhere
    gesture.up(430, 310, 40);
    EXPECT_EQ(bench.at(90, 120), 2);
    EXPECT_EQ(bench.at(100, 130), 2);
    // Halfway between (90, 120) and (100, 130), this pixel would be painted if the two parts were
    // joined.
    EXPECT_EQ(bench.at(95, 125), 0);
    // This one would be painted if the line had gone on towards the point off the canvas.
    EXPECT_EQ(bench.at(100, 120), 0);
}

TEST_F(PressGesture, TheAfterMethodJoinsAGapWithAStraightLine) {
    bench.mapping = editor::canvasMapping(0.5f, 0, 0);
    // Strength 0 averages nothing, so the replay goes through the raw points and the join can be
    // checked at exact pixels.
    bench.stabiliser = {true, true, 0};
    gesture.down(400, 300, 0);
    gesture.hold(410, 300, 10);
    EXPECT_EQ(bench.painted(), 0);  // buffered, painted at the release
    gesture.hold(1000, 300, 20);
    gesture.hold(410, 320, 30);
    gesture.up(410, 320, 40);
    EXPECT_EQ(bench.at(90, 130), 2);
    EXPECT_EQ(bench.at(90, 140), 2);  // the join from (90, 120) to (90, 140)
    EXPECT_FALSE(bench.stroke.replaying);
    EXPECT_TRUE(bench.stroke.points.empty());
}

// Even at full strength a single point is its own mean, so the dot stays where it was pressed.
TEST_F(PressGesture, AfterDotIsStillADot) {
    bench.stabiliser = {true, true, 100};
    gesture.down(300, 300, 0);
    gesture.up(300, 300, 100);
    EXPECT_EQ(bench.painted(), 1);
    EXPECT_EQ(bench.at(150, 150), 2);
}

TEST_F(PressGesture, AfterReplayResetsOnlyToTheStepThisPressPushed) {
    bench.stabiliser = {true, true, 0};
    // An earlier dot, one undo step.
    gesture.down(100, 100, 0);
    gesture.up(100, 100, 10);
    ASSERT_EQ(bench.at(50, 50), 2);
    // A new press becomes a stroke, then an undo is pressed while the button is still held.
    gesture.down(300, 300, 1000);
    gesture.hold(320, 300, 1010);
    auto context = bench.context();
    // The replay normally starts from the layer saved in this press's step. That step is now gone,
    // and going back to the one on top would restore the layer from before the dot and erase it.
    ASSERT_TRUE(editor::undo(context));  // drops this press's step; the dot's step is on top now
    ASSERT_EQ(bench.at(50, 50), 2);
    gesture.hold(340, 300, 1020);
    gesture.up(340, 300, 1030);
    EXPECT_EQ(bench.at(50, 50), 2);    // the earlier dot survives
    EXPECT_EQ(bench.at(160, 150), 2);  // and the stroke is painted
}

TEST_F(PressGesture, AfterReplayRestoresTheLayerBeforeThePress) {
    bench.stabiliser = {true, true, 50};
    gesture.down(300, 300, 0);
    gesture.hold(320, 300, 10);
    // Something painted the layer mid-press; the replay starts from the layer as the press found it.
    bench.at(10, 10) = 7;
    gesture.hold(360, 300, 20);
    gesture.up(360, 300, 30);
    EXPECT_EQ(bench.at(10, 10), 0);
    // Four points and a half-window of 3: every mean is the mean of all of them, (335, 300).
    EXPECT_EQ(bench.painted(), 1);
    // The mean of x 300, 320, 360 and 360 is 335, and half of that is cut to 167. The release
    // counts as the fourth point.
    EXPECT_EQ(bench.at(167, 150), 2);
}

TEST(Smoother, RealTimeFactorByStrength) {
    struct Case {
        int strength;
        int x;
    };
    // The second point lies 100 away from the first, so the result is the share of the way taken,
    // in percent. It falls evenly from 100 at strength 0 to 12 at strength 100.
    for (const Case c : {Case{0, 100}, Case{50, 56}, Case{100, 12}}) {
        editor::StrokeState stroke;
        int x = 0;
        int y = 0;
        // The first point has nothing before it to be smoothed with. It stays at (0, 0) and
        // becomes the previous point for the second call.
        editor::smoothPoint(stroke, c.strength, x, y);
        EXPECT_TRUE(stroke.hasPrevious);
        x = 100;
        y = -100;
        editor::smoothPoint(stroke, c.strength, x, y);
        EXPECT_EQ(x, c.x) << "strength " << c.strength;
        EXPECT_EQ(y, -c.x);
    }
}

TEST(Smoother, RoundsToTheNearestInteger) {
    editor::StrokeState stroke;
    stroke.hasPrevious = true;
    int x = 1;
    int y = -1;
    editor::smoothPoint(stroke, 56, x, y);  // g = 0.5072...: 0.507 -> 1
    // Truncation would turn 0.5072 and -0.5072 into 0, and a slow pen would then stick.
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, -1);
}

TEST(AfterReplay, HalfWindowByStrength) {
    EXPECT_EQ(editor::afterHalfWindow(0), 0);
    EXPECT_EQ(editor::afterHalfWindow(8), 0);
    // The values fit strength * 6 / 100 rounded to the nearest: 8 gives 0.48 and so 0, 9 gives
    // 0.54 and so 1.
    EXPECT_EQ(editor::afterHalfWindow(9), 1);
    EXPECT_EQ(editor::afterHalfWindow(50), 3);
    EXPECT_EQ(editor::afterHalfWindow(100), 6);
}

TEST(AfterReplay, MeansOverTheWindowTruncateTowardZero) {
    const std::vector<std::pair<int, int>> raw = {{0, 0}, {10, -10}, {20, -20}, {31, -31}};
    EXPECT_EQ(editor::afterReplayPoints(raw, 0), raw);
    const auto smoothed = editor::afterReplayPoints(raw, 17);  // w = 1
    // At the ends the window holds only the points that exist: (0 + 10) / 2 = 5 and (20 + 31) / 2
    // = 25.5, cut to 25. The third is 61 / 3 = 20.33, cut to 20.
    const std::vector<std::pair<int, int>> expected = {{5, -5}, {10, -10}, {20, -20}, {25, -25}};
    EXPECT_EQ(smoothed, expected);
    const auto wide = editor::afterReplayPoints(raw, 100);  // every point averages all four
    // 61 / 4 = 15.25. On the negative side rounding down would give -16, so -15 shows that the cut
    // goes towards zero.
    EXPECT_EQ(wide.front(), (std::pair<int, int>{15, -15}));
    EXPECT_EQ(wide.back(), (std::pair<int, int>{15, -15}));
}

TEST(StrokeStep, AfterBuffersAtMost50000Points) {
    editor::StrokeState stroke;
    editor::ToolState tools;
    std::vector<std::uint8_t> layer(640 * 360, 0);
    const editor::StabiliserSettings after{true, true, 50};
    // Five points more than the buffer takes. The extra ones are dropped, and each call returns
    // false because nothing is painted before the release.
    for (int i = 0; i < 50005; ++i) {
        EXPECT_FALSE(editor::strokeStep(stroke, tools, editor::canvasMapping(1.0f, 0, 0), i % 1000, 10, 2, false,
                                        &after, layer));
    }
    EXPECT_EQ(stroke.points.size(), 50000u);
    EXPECT_EQ(std::count(layer.begin(), layer.end(), 0), 640 * 360);
}

TEST(StrokeStep, TheEraserAndTheCommentPadBypassTheStabiliser) {
    const editor::StabiliserSettings after{true, true, 50};
    editor::StrokeState stroke;
    editor::ToolState tools;
    tools.tool = editor::Tool::Eraser;
    // Filled with 4 so that the eraser has something to change. A true result with no buffered
    // points means it worked on the layer at once.
    std::vector<std::uint8_t> layer(640 * 360, 4);
    EXPECT_TRUE(editor::strokeStep(stroke, tools, editor::canvasMapping(1.0f, 0, 0), 10, 10, 2, false, &after, layer));
    EXPECT_TRUE(stroke.points.empty());

    editor::StrokeState pad;
    editor::ToolState penTools;
    std::vector<std::uint8_t> drawing(640 * 360, 0);
    EXPECT_TRUE(editor::strokeStep(pad, penTools, editor::commentPadMapping(), 10, 10, 2, true, &after, drawing));
}

TEST(StrokeStep, InterpolatesEveryScreenPixelAndResetsAnchorsAtASegmentStart) {
    editor::StrokeState stroke;
    editor::ToolState tools;
    tools.penSize = 1;
    // Leftover anchors from an earlier segment. The first step of a new one must reset them to -1,
    // or its pattern would carry on from the old place.
    tools.squiggleX = 5;
    tools.diamondX = 5;
    std::vector<std::uint8_t> layer(640 * 360, 0);
    const auto mapping = editor::canvasMapping(1.0f, 0, 0);
    editor::strokeStep(stroke, tools, mapping, 100, 100, 2, false, nullptr, layer);
    EXPECT_EQ(tools.squiggleX, -1);
    EXPECT_EQ(tools.diamondX, -1);
    EXPECT_TRUE(stroke.active);
    editor::strokeStep(stroke, tools, mapping, 140, 120, 2, false, nullptr, layer);
    EXPECT_EQ(stroke.lastX, 140);
    EXPECT_EQ(stroke.lastY, 120);
    for (int i = 0; i <= 40; ++i) {
        const int sx = 100 + i;
        // The longer side, 40 pixels in x, sets the number of steps, and y follows in proportion:
        // at i = 20 the point is (120, 110), canvas (60, 55).
        const int sy = 100 + 20 * i / 40;
        EXPECT_EQ(layer[static_cast<std::size_t>(sy / 2) * 640 + sx / 2], 2) << i;
    }
    // The pointer has not moved and its pixel already has this colour, so the step reports no
    // change.
    EXPECT_FALSE(editor::strokeStep(stroke, tools, mapping, 140, 120, 2, false, nullptr, layer));
}

TEST(StrokeAt, MarksTheNoteChangedOnlyWhenAPixelChanged) {
    EditBench bench;
    bench.tools.penSize = 1;
    auto context = bench.context();
    EXPECT_TRUE(editor::strokeAt(context, 10, 10));
    EXPECT_EQ(bench.dirtyCount, 1);
    // Ends the segment so that the second call starts a new one at the same place. The pixel
    // already has the pen's value, so the note is not marked again.
    bench.stroke.active = false;
    EXPECT_FALSE(editor::strokeAt(context, 10, 10));
    EXPECT_EQ(bench.dirtyCount, 1);
}

TEST(StrokeAt, DoesNothingWithoutAValidTarget) {
    EditBench bench;
    bench.editor.layer = 4;
    auto context = bench.context();
    EXPECT_FALSE(editor::strokeAt(context, 10, 10));
    bench.editor.layer = 0;
    // The bench's note has a single frame, so index 1 is already past the end.
    bench.editor.frame = 1;
    auto past = bench.context();
    EXPECT_FALSE(editor::strokeAt(past, 10, 10));
    bench.editor.frame = 0;
    bench.open = false;
    auto closed = bench.context();
    EXPECT_FALSE(editor::strokeAt(closed, 10, 10));
    EXPECT_EQ(bench.painted(), 0);
}

TEST(CommentPad, TapInTheBandLeavesADotAndTheBandIsJoinedAcross) {
    editor::StrokeState stroke;
    editor::ToolState tools;
    tools.penSize = 1;
    std::vector<std::uint8_t> drawing(640 * 360, 0);
    EXPECT_TRUE(editor::commentPadStep(stroke, tools, {300, 300, true, true, false}, drawing));
    EXPECT_EQ(drawing[150 * 640 + 150], 1);
    // Outside the band nothing is painted, but the stroke goes on from its last point, which is
    // why the next step can join across.
    EXPECT_FALSE(editor::commentPadStep(stroke, tools, {300, 60, false, true, false}, drawing));  // above the band
    EXPECT_TRUE(editor::commentPadStep(stroke, tools, {300, 100, false, true, false}, drawing));
    EXPECT_EQ(drawing[50 * 640 + 150], 1);
    // Row 100 lies between the dot on row 150 and the new point on row 50, and no update named it.
    EXPECT_EQ(drawing[100 * 640 + 150], 1);  // joined straight down from (150, 150)
    editor::commentPadStep(stroke, tools, {300, 100, false, false, true}, drawing);
    EXPECT_FALSE(stroke.started);
    EXPECT_FALSE(stroke.active);

    std::vector<std::uint8_t> outside(640 * 360, 0);
    editor::StrokeState other;
    // Halved, y 700 is row 350, which the 360-row drawing does have. The press is refused because
    // it lies below the band, and its release must not leave a dot either.
    EXPECT_FALSE(editor::commentPadStep(other, tools, {300, 700, true, true, false}, outside));
    EXPECT_FALSE(editor::commentPadStep(other, tools, {300, 700, false, false, true}, outside));
}

}  // namespace
