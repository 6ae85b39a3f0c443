/*
 * Tests flood filling in two halves: fillRegion lists the connected pixels of one value with their
 * step distance from the start, and the fill wave paints such a list outwards over time. A wave
 * test starts it with beginFillWave, which stores the undo state but paints nothing, then calls
 * fillWaveStep with explicit millisecond times. State changed in between is passed on through a
 * fresh context, so that the next step can notice that its frame, layer or note is gone.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "edit_bench.h"
#include "editor/fill.h"
#include "editor/frames.h"

namespace {

using editor_test::EditBench;

TEST(FillRegion, BlankLayerFromACornerIsOrderedByManhattanDistance) {
    std::vector<std::uint8_t> layer(640 * 360, 0);
    const auto region = editor::fillRegion(layer.data(), 0, 0);
    ASSERT_EQ(region.size(), 640u * 360u);
    EXPECT_EQ(region.front().index, 0u);
    EXPECT_EQ(region.front().distance, 0u);
    std::vector<std::uint8_t> seen(640 * 360, 0);
    for (std::size_t i = 0; i < region.size(); ++i) {
        const auto& p = region[i];
        // With nothing in the way, the distance from the corner is simply x + y.
        EXPECT_EQ(p.distance, p.index % 640 + p.index / 640);
        if (i > 0) {
            EXPECT_LE(region[i - 1].distance, p.distance);
        }
        // The increment makes a second visit fail; together with the size check, this proves that
        // the list holds every pixel exactly once.
        EXPECT_EQ(seen[p.index]++, 0);
    }
}

// Entry 0 is the start itself. The next four are all at distance 1, so only the search order
// decides their places.
TEST(FillRegion, NeighboursInTheOrderLeftRightUpDown) {
    std::vector<std::uint8_t> layer(640 * 360, 0);
    const auto region = editor::fillRegion(layer.data(), 5, 5);
    ASSERT_GE(region.size(), 5u);
    EXPECT_EQ(region[1].index, 5u * 640 + 4);
    EXPECT_EQ(region[2].index, 5u * 640 + 6);
    EXPECT_EQ(region[3].index, 4u * 640 + 5);
    EXPECT_EQ(region[4].index, 6u * 640 + 5);
}

TEST(FillRegion, StaysInsideItsValueAndFollowsWindingPaths) {
    // A box of index 3 around (100..109, 100..109) with a wall splitting it but for a gap at the bottom.
    std::vector<std::uint8_t> layer(640 * 360, 0);
    auto set = [&](int x, int y) { layer[static_cast<std::size_t>(y) * 640 + x] = 3; };
    // Walls at 99 and 110 enclose a 10 x 10 room.
    for (int i = 99; i <= 110; ++i) {
        set(i, 99);
        set(i, 110);
        set(99, i);
        set(110, i);
    }
    // The wall blocks nine of the ten rows and leaves (105, 109) open, so 100 - 9 = 91 pixels
    // remain.
    for (int y = 100; y <= 108; ++y) set(105, y);
    const auto region = editor::fillRegion(layer.data(), 100, 100);
    EXPECT_EQ(region.size(), 10u * 10u - 9u);
    for (const auto& p : region) EXPECT_EQ(layer[p.index], 0);
    // (106, 100) is reached only around the wall: down 9, right 6, up 9.
    for (const auto& p : region) {
        if (p.index == 100u * 640 + 106) {
            EXPECT_EQ(p.distance, 24u);
        }
    }
    // Column 640 would work out as index 640, the first pixel of row 1, so the bounds have to be
    // checked on x and y before they are combined.
    EXPECT_TRUE(editor::fillRegion(layer.data(), 640, 0).empty());
    EXPECT_TRUE(editor::fillRegion(layer.data(), 0, -1).empty());
}

TEST(FillWave, AFillOnThePixelsOwnValueDoesNothing) {
    EditBench bench;
    // 2 is also what the bench's default ink paints, so the fill would change nothing and must not
    // leave an empty undo step.
    bench.at(10, 10) = 2;
    auto context = bench.context();
    EXPECT_FALSE(editor::beginFillWave(context, 10, 10, 0));
    EXPECT_TRUE(bench.history.undo.empty());

    bench.tools.tool = editor::Tool::Eraser;
    auto erasing = bench.context();
    EXPECT_FALSE(editor::beginFillWave(erasing, 20, 20, 0));  // transparent with the eraser
    EXPECT_TRUE(bench.history.undo.empty());
}

TEST(FillWave, EraserFillsWithZeroAndLowInkWithOne) {
    EditBench bench;
    bench.editor.ink = -4;
    auto context = bench.context();
    ASSERT_TRUE(editor::beginFillWave(context, 0, 0, 0));
    // The ink is raised to 1, since 0 is the transparent value.
    EXPECT_EQ(bench.wave.value, 1);
    EXPECT_EQ(bench.history.undo.size(), 1u);
    // Ends only because the wave switches itself off once its list is used up. The farthest corner
    // is 639 + 359 = 998 steps away, at most 10 per call.
    for (std::uint32_t t = 100; bench.wave.active; t += 100) editor::fillWaveStep(context, t);
    EXPECT_EQ(bench.painted(), 640 * 360);

    bench.tools.tool = editor::Tool::Eraser;
    auto erasing = bench.context();
    ASSERT_TRUE(editor::beginFillWave(erasing, 300, 200, 10000));
    EXPECT_EQ(bench.wave.value, 0);
}

TEST(FillWave, SpreadsOneHundredStepsASecondAndAtMostTenPerUpdate) {
    EditBench bench;
    auto context = bench.context();
    ASSERT_TRUE(editor::beginFillWave(context, 320, 180, 1000));
    EXPECT_EQ(bench.painted(), 0);
    editor::fillWaveStep(context, 1000);  // no time has passed: only the pressed pixel
    EXPECT_EQ(bench.painted(), 1);
    editor::fillWaveStep(context, 1500);  // a slow frame: capped at 0.1 s, distance 10
    // Pixels within d steps form a diamond of 2d(d + 1) + 1, so 221 for d = 10. Uncapped, the half
    // second would have reached 50.
    const long diamond10 = 2 * 10 * 11 + 1;
    EXPECT_EQ(bench.painted(), diamond10);
    EXPECT_EQ(bench.dirtyCount, 2);
    editor::fillWaveStep(context, 1500);  // nothing new: not marked changed
    EXPECT_EQ(bench.dirtyCount, 2);
    std::uint32_t t = 1500;
    // 60 x 16 ms = 0.96 s adds 96 steps to the 10 already made, so the front stands at about 106;
    // the checks at 105 and 107 leave room for rounding.
    for (int i = 0; i < 60; ++i) editor::fillWaveStep(context, t += 16);  // 0.96 s more
    EXPECT_EQ(bench.at(320 + 105, 180), 2);
    EXPECT_EQ(bench.at(320 + 107, 180), 0);
    EXPECT_TRUE(bench.wave.active);
}

TEST(FillWave, LeavingTheFrameOrLayerStopsItPartlyFilled) {
    EditBench bench(2);
    auto context = bench.context();
    ASSERT_TRUE(editor::beginFillWave(context, 0, 0, 0));
    editor::fillWaveStep(context, 100);
    const long partial = bench.painted();
    bench.editor.layer = 1;
    auto other = bench.context();
    editor::fillWaveStep(other, 200);
    EXPECT_FALSE(bench.wave.active);
    EXPECT_TRUE(bench.wave.pixels.empty());
    // Going back to the first layer must not revive the wave.
    bench.editor.layer = 0;
    editor::fillWaveStep(context, 300);
    EXPECT_EQ(bench.painted(), partial);
}

TEST(FillWave, UndoDuringTheWaveRestoresTheWholeLayer) {
    EditBench bench;
    bench.at(3, 3) = 5;
    const auto before = bench.layer();
    auto context = bench.context();
    ASSERT_TRUE(editor::beginFillWave(context, 100, 100, 0));
    editor::fillWaveStep(context, 100);
    // Undo has to end the wave too, or the next step would paint over the restored layer.
    ASSERT_TRUE(editor::undo(context));
    EXPECT_FALSE(bench.wave.active);
    EXPECT_EQ(bench.layer(), before);
}

TEST(FillWave, NeverPaintsIntoANoteThatReplacedItsOwn) {
    EditBench bench;
    auto context = bench.context();
    ASSERT_TRUE(editor::beginFillWave(context, 0, 0, 0));
    editor::fillWaveStep(context, 100);
    // Another note is opened in place: same frame and layer indexes, a new generation.
    bench.note.frames.assign(1, dulk::Frame{});
    // The indexes still match, so the generation alone tells the wave that its note has been
    // replaced.
    bench.generation = 2;
    auto replaced = bench.context();
    editor::fillWaveStep(replaced, 200);
    EXPECT_FALSE(bench.wave.active);
    EXPECT_EQ(bench.painted(), 0);
}

TEST(FillWave, ErasingItsFrameStopsItBeforeItReachesTheNextFrame) {
    EditBench bench(3);
    bench.editor.frame = 1;
    auto context = bench.context();
    ASSERT_TRUE(editor::beginFillWave(context, 0, 0, 0));
    editor::fillWaveStep(context, 100);
    // Index 1 stays valid after the erase but now names another frame, so a check of the index
    // alone would let the wave paint there.
    ASSERT_EQ(editor::eraseFrame(context), editor::EraseResult::Erased);
    EXPECT_EQ(bench.editor.frame, 1u);  // the old frame 2 took its place
    editor::fillWaveStep(context, 200);
    EXPECT_EQ(bench.painted(1), 0);
    EXPECT_FALSE(bench.wave.active);
}

TEST(FillWave, ClosingTheNoteStopsIt) {
    EditBench bench;
    auto context = bench.context();
    ASSERT_TRUE(editor::beginFillWave(context, 0, 0, 0));
    bench.open = false;
    // This context carries a null note, and the step has to end the wave without reaching for a
    // layer.
    auto closed = bench.context();
    editor::fillWaveStep(closed, 100);
    EXPECT_FALSE(bench.wave.active);
}

}  // namespace
