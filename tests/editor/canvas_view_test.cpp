/*
 * Checks the canvas view's arithmetic on fixed inputs: counter text, highlighted pen preset, size
 * button, film strip and seek bar. The helpers take plain numbers or a ToolState, so no app or
 * window is started. Expected values are written out as literals, so a change of layout constants
 * has to be made here too.
 */
#include "editor/canvas_view.h"

#include <gtest/gtest.h>

namespace {

// Indexes count from zero and the text from one. The two halves are padded separately: 1200 gains
// a zero while the 1 beside it stays at four digits.
TEST(FrameCounter, PadsToFourDigitsAndFiveFromAThousand) {
    EXPECT_EQ(editor::frameCounterText(0, 1200), "0001 / 01200");
    EXPECT_EQ(editor::frameCounterText(9, 10), "0010 / 0010");
    EXPECT_EQ(editor::frameCounterText(98, 100), "0099 / 0100");
    EXPECT_EQ(editor::padFrameNumber(1234), "01234");
}

// 6 is 2 away from both 4 and 8, so 4 wins; 13 is 5 from 8 but 3 from 16.
TEST(PenPresets, TiesHighlightTheSmaller) {
    EXPECT_EQ(editor::kPenPresets[editor::nearestPenPreset(6)], 4);
    EXPECT_EQ(editor::kPenPresets[editor::nearestPenPreset(12)], 8);
    EXPECT_EQ(editor::kPenPresets[editor::nearestPenPreset(13)], 16);
    EXPECT_EQ(editor::kPenPresets[editor::nearestPenPreset(32)], 32);
    EXPECT_EQ(editor::kPenPresets[editor::nearestPenPreset(1)], 1);
}

TEST(SizeButton, DiscFollowsTheTool) {
    editor::ToolState tools;
    tools.penSize = 1;
    EXPECT_EQ(editor::sizeButtonDiameter(tools), 8);
    tools.penSize = 32;
    EXPECT_EQ(editor::sizeButtonDiameter(tools), 24);
    tools.tool = editor::Tool::Brush;
    EXPECT_EQ(editor::sizeButtonDiameter(tools), 12);
    tools.advancedBrush = true;
    EXPECT_EQ(editor::sizeButtonDiameter(tools), 24);
    tools.tool = editor::Tool::Eraser;
    const int expected[8] = {8, 14, 14, 14, 22, 22, 22, 22};
    for (int shape = 0; shape < 8; ++shape) {
        tools.eraserShape = shape;
        EXPECT_EQ(editor::sizeButtonDiameter(tools), expected[shape]);
    }
}

TEST(FilmStrip, KeepsTheCurrentFrameThirdWherePossible) {
    struct Case {
        std::uint64_t frame, count, first;
        int shown, x0;
    };
    // Frame 10 starts the strip at 8, making it third; frame 19 can start no later than 20 - 6 =
    // 14. A shorter strip stays centred: x0 drops by 94 per extra tile, from 553 for one to 83 for
    // six.
    const Case cases[] = {{0, 20, 0, 6, 83}, {10, 20, 8, 6, 83}, {19, 20, 14, 6, 83},
                          {1, 3, 0, 3, 365}, {0, 1, 0, 1, 553}};
    for (const Case& c : cases) {
        const editor::FilmStrip strip = editor::filmStrip(c.frame, c.count);
        EXPECT_EQ(strip.first, c.first) << c.frame << " of " << c.count;
        EXPECT_EQ(strip.count, c.shown);
        EXPECT_EQ(strip.x0, c.x0);
    }
}

TEST(SeekBar, HandleAndClicks) {
    EXPECT_EQ(editor::seekHandleX(0, 20), 365);
    EXPECT_EQ(editor::seekHandleX(19, 20), 900);
    // With one frame there is no range to divide by, and the handle rests at the left end.
    EXPECT_EQ(editor::seekHandleX(0, 1), 365);
    EXPECT_EQ(editor::seekFrame(373, 20), 0u);
    EXPECT_EQ(editor::seekFrame(300, 20), 0u);
    EXPECT_EQ(editor::seekFrame(908, 20), 19u);
    EXPECT_EQ(editor::seekFrame(1000, 20), 19u);
    // Clicks count from 373 to 908, 8 right of the handle's own 365 to 900, and clamp outside
    // that.
    EXPECT_EQ(editor::seekFrame(640, 20), 9u);  // (267 / 535) x 19 = 9.48
}

}  // namespace
