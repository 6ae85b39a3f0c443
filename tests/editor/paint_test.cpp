/*
 * Tests the paint engine alone: a tool state, a mapping and a layer go in, and the painted pixels
 * are counted or compared. A layer is 640 by 360 bytes, row by row, where 0 is transparent. Most
 * tests paint through paintCanvas(), which takes canvas pixels, while the previous point stays in
 * screen units, twice as large. Pens with random shapes keep their noise in the tool state, so
 * tests predict them by replaying nextNoise() from the seed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "editor/paint.h"

namespace {

using editor::CanvasMapping;
using editor::PreviousPoint;
using editor::Tool;
using editor::ToolState;

using Layer = std::vector<std::uint8_t>;
using Pixels = std::set<std::pair<int, int>>;

Layer blankLayer() { return Layer(640 * 360, 0); }

long countPainted(const Layer& layer) {
    return static_cast<long>(std::count_if(layer.begin(), layer.end(), [](std::uint8_t v) { return v != 0; }));
}

// A sorted set lets a test compare the exact shape, whatever order the pixels were painted in.
Pixels paintedPixels(const Layer& layer) {
    Pixels out;
    for (int y = 0; y < 360; ++y) {
        for (int x = 0; x < 640; ++x) {
            if (layer[static_cast<std::size_t>(y) * 640 + x] != 0) out.insert({x, y});
        }
    }
    return out;
}

ToolState pen(int type, int size = 1) {
    ToolState tools;
    // The cast is unchecked on purpose of the tests: it lets them pass a number that names no pen,
    // such as 42.
    tools.penType = static_cast<editor::PenType>(type);
    tools.penSize = size;
    return tools;
}

// Paints at a canvas pixel on the unzoomed canvas (two screen units per pixel).
bool paintCanvas(ToolState& tools, Layer& layer, int x, int y, int ink = 2, PreviousPoint previous = {}) {
    // Only x and y are doubled here. The previous point goes through unchanged, so callers give it
    // in screen units: canvas (49, 50) is written as 98, 100.
    return editor::paintPixel(tools, editor::canvasMapping(1.0f, 0, 0), x * 2, y * 2, previous, ink, false, layer);
}

TEST(Noise, SequenceFromTheSeed) {
    std::uint16_t state = 0x1F01;
    // Each value is the one before shifted right by one, with a new top bit. 0x0F80 shifts to
    // 0x07C0, and a set top bit makes it 0x87C0.
    const std::uint16_t expected[] = {0x0F80, 0x87C0, 0xC3E0, 0xE1F0};
    for (const std::uint16_t value : expected) EXPECT_EQ(editor::nextNoise(state), value);
    EXPECT_EQ(state, 0xE1F0);
}

// The painted count is the area of the round tip: size 4 fills its square but for the four
// corners, 16 - 4 = 12, and size 5 gives 25 - 4 = 21.
struct DabCase {
    int size;
    long painted;
};
class PenDab : public testing::TestWithParam<DabCase> {};

TEST_P(PenDab, PaintsADiscOfTheExpectedArea) {
    ToolState tools;
    tools.penSize = GetParam().size;
    Layer layer = blankLayer();
    // The dab sits in the middle of the canvas, so even size 32 is not cut off at an edge.
    EXPECT_TRUE(paintCanvas(tools, layer, 320, 180));
    EXPECT_EQ(countPainted(layer), GetParam().painted);

    tools.squareTip = true;
    Layer square = blankLayer();
    paintCanvas(tools, square, 320, 180);
    EXPECT_EQ(countPainted(square), static_cast<long>(GetParam().size) * GetParam().size);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PenDab,
                         testing::Values(DabCase{1, 1}, DabCase{2, 4}, DabCase{3, 9}, DabCase{4, 12}, DabCase{5, 21},
                                         DabCase{8, 52}, DabCase{32, 812}));

TEST(PenDab, EvenSizesReachRightAndDownAndSizeIsClamped) {
    ToolState tools;
    tools.penSize = 2;
    Layer layer = blankLayer();
    paintCanvas(tools, layer, 10, 10);
    // An even size has no middle pixel, so the tip takes the given pixel and the ones to the right
    // and below.
    EXPECT_EQ(paintedPixels(layer), (Pixels{{10, 10}, {11, 10}, {10, 11}, {11, 11}}));

    tools.penSize = 0;
    Layer one = blankLayer();
    paintCanvas(tools, one, 10, 10);
    EXPECT_EQ(countPainted(one), 1);
    tools.penSize = 99;
    Layer big = blankLayer();
    paintCanvas(tools, big, 320, 180);
    // Size 99 covers the same area as size 32, the largest size, just as size 0 above acts as 1.
    EXPECT_EQ(countPainted(big), 812);
}

TEST(Mapping, UnzoomedCanvasFillsTheScreenAtScaleTwo) {
    const CanvasMapping m = editor::canvasMapping(1.0f, 0, 0);
    int x = -1;
    int y = -1;
    // Two screen units share a canvas pixel and the result is rounded down: 1279 / 2 gives 639,
    // the last column.
    editor::screenToCanvas(m, 1279, 719, x, y);
    EXPECT_EQ(x, 639);
    EXPECT_EQ(y, 359);
    editor::screenToCanvas(m, 0, 0, x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

TEST(Mapping, ZoomAndPanMoveTheCanvas) {
    const CanvasMapping m = editor::canvasMapping(0.5f, 10, -4);
    EXPECT_EQ(m.width, 640);
    EXPECT_EQ(m.height, 360);
    // The canvas is centred and then moved by the pan: (1280 - 640) / 2 + 10 = 330, and (720 -
    // 360) / 2 - 4 = 176.
    EXPECT_EQ(m.originX, 330);
    EXPECT_EQ(m.originY, 176);
    int x = 0;
    int y = 0;
    // A point one unit before the origin must give -1. If it became 0, it would pass for the first
    // column and row.
    editor::screenToCanvas(m, 329, 175, x, y);
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, -1);
    EXPECT_FALSE(editor::insideDisplayedCanvas(m, 329, 200));
    EXPECT_TRUE(editor::insideDisplayedCanvas(m, 330, 176));
    // The right edge is exclusive: 330 + 640 = 970 is the first unit outside.
    EXPECT_FALSE(editor::insideDisplayedCanvas(m, 970, 200));
}

TEST(Paint, APointOutsideTheCanvasPaintsNothingEvenWithABigPen) {
    ToolState tools;
    tools.penSize = 32;
    Layer layer = blankLayer();
    const CanvasMapping m = editor::canvasMapping(0.5f, 0, 0);  // canvas at (320, 180), one unit per pixel
    // Position 319 is one unit left of the canvas and the pen is 32 wide, yet nothing is painted,
    // because the point itself decides and not the reach of the tip.
    EXPECT_FALSE(editor::paintPixel(tools, m, 319, 200, {}, 2, false, layer));
    // The bottom edge is exclusive as well: 180 + 360 = 540.
    EXPECT_FALSE(editor::paintPixel(tools, m, 400, 540, {}, 2, false, layer));
    EXPECT_EQ(countPainted(layer), 0);
    EXPECT_TRUE(editor::paintPixel(tools, m, 320, 180, {}, 2, false, layer));
}

TEST(Paint, InkIsClampedAndUnchangedPixelsReportNoChange) {
    ToolState tools;
    tools.penSize = 1;
    Layer layer = blankLayer();
    // Ink 0 would mean transparent, so it is raised to 1, and 300 is lowered to 255 to fit a byte.
    EXPECT_TRUE(paintCanvas(tools, layer, 5, 5, 0));
    EXPECT_EQ(layer[5 * 640 + 5], 1);
    EXPECT_TRUE(paintCanvas(tools, layer, 6, 5, 300));
    EXPECT_EQ(layer[5 * 640 + 6], 255);
    // The same ink on the same pixel changes nothing, and the return value reports just that.
    EXPECT_FALSE(paintCanvas(tools, layer, 6, 5, 300));

    tools.tool = Tool::Eraser;
    tools.eraserShape = 0;
    EXPECT_TRUE(paintCanvas(tools, layer, 6, 5));
    EXPECT_FALSE(paintCanvas(tools, layer, 6, 5));
}

TEST(Paint, ALayerOfTheWrongSizeIsLeftAlone) {
    ToolState tools;
    Layer small(100, 0);
    // Pixel (1, 1) would be byte 641, far past the 100 bytes given, so the size has to be checked
    // before painting.
    EXPECT_FALSE(paintCanvas(tools, small, 1, 1));
}

TEST(Paint, CommentPadAlwaysLaysAPlainDabOfIndexOne) {
    ToolState tools;
    tools.tool = Tool::Eraser;
    tools.penSize = 3;
    Layer layer = blankLayer();
    // The pad flag overrides both the eraser and ink 7: a plain dab of size 3 covers 9 pixels with
    // index 1.
    EXPECT_TRUE(editor::paintPixel(tools, editor::commentPadMapping(), 200, 200, {}, 7, true, layer));
    EXPECT_EQ(countPainted(layer), 9);
    EXPECT_EQ(layer[100 * 640 + 100], 1);
}

TEST(Eraser, ShapesEraseTheirTableArea) {
    // Erased pixels per shape; the last two are the bars, 13 * 3 = 39.
    const long expected[8] = {1, 9, 37, 137, 81, 225, 39, 39};
    for (int shape = 0; shape < 8; ++shape) {
        ToolState tools;
        tools.tool = Tool::Eraser;
        tools.eraserShape = shape + 8;  // only the low three bits count
        tools.penSize = 32;             // pixel level: the pen size does not apply
        // The layer starts full of colour 3, so the pixels that are no longer painted are the ones
        // erased.
        Layer layer(640 * 360, 3);
        EXPECT_TRUE(paintCanvas(tools, layer, 320, 180));
        EXPECT_EQ(static_cast<long>(640 * 360) - countPainted(layer), expected[shape]) << "shape " << shape;
    }
}

TEST(Eraser, BarsAreThirteenByThree) {
    // The arguments are the shape and the offset from the centre. Shape 7 lies flat, reaching 6
    // sideways and 1 up or down, and shape 6 stands upright.
    EXPECT_TRUE(editor::tamberlinoEraserContains(7, 6, 1));
    EXPECT_FALSE(editor::tamberlinoEraserContains(7, 7, 0));
    EXPECT_FALSE(editor::tamberlinoEraserContains(7, 0, 2));
    EXPECT_TRUE(editor::tamberlinoEraserContains(6, 1, -6));
    EXPECT_FALSE(editor::tamberlinoEraserContains(6, 2, 0));
    EXPECT_TRUE(editor::tamberlinoEraserContains(15, -6, 0));  // shape taken modulo 8
}

TEST(Brush, PatternsAreAnchoredToTheCanvas) {
    ToolState tools;
    tools.tool = Tool::Brush;
    tools.brushPattern = 2;
    tools.advancedBrush = true;
    Layer layer = blankLayer();
    // The brush covers 15 by 15 pixels, from x -7 to 7, and the part left of the canvas is cut
    // off. Column 0 stays empty although the brush is centred on it, because the pattern follows
    // canvas columns and not the pointer.
    paintCanvas(tools, layer, 0, 20);
    for (int y = 0; y < 360; ++y) EXPECT_EQ(layer[static_cast<std::size_t>(y) * 640], 0);
    EXPECT_EQ(countPainted(layer), 4 * 15);  // columns 1, 3, 5, 7 of rows 13..27

    tools.brushPattern = 0;
    tools.advancedBrush = false;
    // These nine positions cover every offset within a 3 by 3 cell. The dots stay fixed to the
    // canvas, so wherever the brush lands it holds at most one of them.
    for (int x = 10; x < 13; ++x) {
        for (int y = 10; y < 13; ++y) {
            Layer dots = blankLayer();
            paintCanvas(tools, dots, x, y);
            EXPECT_LE(countPainted(dots), 1);
        }
    }
}

TEST(Brush, EachPatternPaintsItsCellsOfAFifteenSquare) {
    for (int pattern = 0; pattern < 8; ++pattern) {
        ToolState tools;
        tools.tool = Tool::Brush;
        tools.brushPattern = pattern;
        tools.advancedBrush = true;
        Layer layer = blankLayer();
        paintCanvas(tools, layer, 100, 100);  // area 93..107 on both axes
        long count = 0;
        for (int y = 93; y <= 107; ++y) {
            for (int x = 93; x <= 107; ++x) {
                // The patterns are written out again as rules on canvas coordinates, so that the
                // engine is compared with something independent of its own code.
                const bool want = [&] {
                    switch (pattern) {
                        case 0: return x % 3 == 1 && y % 3 == 1;
                        case 1: return x % 2 == 0 && y % 2 == 0;
                        case 2: return x % 2 == 1;
                        case 3: return y % 2 == 1;
                        case 4: return (x + y) % 2 == 1;
                        case 5: return x % 2 == 1 || y % 2 == 1;
                        case 6: return !(x % 3 == 1 && y % 3 == 1);
                        // Here x - y can be negative, but the remainder is still 0 on the
                        // diagonals, so the comparison holds on both sides.
                        default: return (x - y) % 5 == 0 || (x + y) % 5 == 0;
                    }
                }();
                EXPECT_EQ(layer[static_cast<std::size_t>(y) * 640 + x] != 0, want) << pattern << " " << x << "," << y;
                count += want;
            }
        }
        EXPECT_GT(count, 0);
        // The total over the whole layer equals the count inside the square, so nothing was
        // painted outside it.
        EXPECT_EQ(countPainted(layer), count);
    }
}

TEST(Pens, SquareStampsWithPenSizeOne) {
    // With size 1, the areas are those of squares with sides 3, 5, 7 and 9.
    const std::pair<int, long> cases[] = {{2, 9}, {8, 25}, {9, 49}, {10, 81}};
    for (const auto& [type, area] : cases) {
        ToolState tools = pen(type);
        Layer layer = blankLayer();
        paintCanvas(tools, layer, 50, 50);
        EXPECT_EQ(countPainted(layer), area) << "pen " << type;
    }
}

TEST(Pens, SquareStampIsTheUnionOfItsDabs) {
    // An independent union of 81 size-5 dabs, each painted by the plain pen.
    ToolState plain;
    plain.penSize = 5;
    Layer reference = blankLayer();
    for (int j = -4; j <= 4; ++j) {
        // With the centre at x 3, the dabs for i = -4 fall on x -1, off the canvas, so clipping at
        // the left edge is compared too.
        for (int i = -4; i <= 4; ++i) paintCanvas(plain, reference, 3 + i, 100 + j);
    }
    ToolState stamp;
    stamp.penSize = 5;
    stamp.penType = editor::PenType::Square9;
    Layer layer = blankLayer();
    paintCanvas(stamp, layer, 3, 100);
    EXPECT_EQ(layer, reference);
}

TEST(Pens, UnknownPenTypeActsAsOnePixelPen) {
    ToolState tools = pen(42, 3);
    Layer layer = blankLayer();
    paintCanvas(tools, layer, 50, 50);
    EXPECT_EQ(countPainted(layer), 9);
}

TEST(Pens, DirTwoPixelsAddsTwoDabsWhenMoved) {
    ToolState tools = pen(1);
    Layer layer = blankLayer();
    paintCanvas(tools, layer, 50, 50, 2, PreviousPoint{true, 98, 100});  // moved (1, 0)
    // The move is to the right and the second pixel lies below the first, across the direction of
    // travel. Without a previous point there is no direction, and a single dab remains.
    EXPECT_EQ(paintedPixels(layer), (Pixels{{50, 50}, {50, 51}}));
    Layer still = blankLayer();
    paintCanvas(tools, still, 50, 50);
    EXPECT_EQ(countPainted(still), 1);
}

TEST(Pens, DirectionalEqualsLeavesThePressedPixelTransparent) {
    ToolState tools = pen(4);
    Layer layer = blankLayer();
    // The centre starts out painted, so its absence below shows that the pen erases it rather than
    // leaving it alone.
    layer[50 * 640 + 50] = 9;
    EXPECT_TRUE(paintCanvas(tools, layer, 50, 50, 2, PreviousPoint{true, 98, 100}));  // moving sideways
    EXPECT_EQ(paintedPixels(layer), (Pixels{{50, 49}, {50, 51}}));

    tools.penSize = 3;
    Layer wide = blankLayer();
    paintCanvas(tools, wide, 50, 50, 2, PreviousPoint{true, 98, 100});
    EXPECT_NE(wide[50 * 640 + 50], 0);  // the final dab covers the centre again
}

TEST(Pens, SquiggleFillsTwoPixelCellsAndTheirMidpoint) {
    ToolState tools = pen(3);
    Layer layer = blankLayer();
    paintCanvas(tools, layer, 11, 21);
    // The position is rounded down to even coordinates, so (11, 21) fills the 2 by 2 cell at (10,
    // 20). That corner is kept in the tool state for the next call.
    EXPECT_EQ(paintedPixels(layer), (Pixels{{10, 20}, {11, 20}, {10, 21}, {11, 21}}));
    EXPECT_EQ(tools.squiggleX, 10);
    EXPECT_EQ(tools.squiggleY, 20);
    paintCanvas(tools, layer, 18, 20);
    // Midpoint of (10, 20) and (18, 20) is (14, 20).
    EXPECT_EQ(countPainted(layer), 12);
    EXPECT_NE(layer[20 * 640 + 14], 0);
    EXPECT_NE(layer[21 * 640 + 19], 0);
}

TEST(Pens, HollowDiamondClickLeavesADiscWithADiamondHole) {
    ToolState tools = pen(12, 20);  // the size is ignored
    Layer layer = blankLayer();
    paintCanvas(tools, layer, 100, 100);
    // The disc has 37 pixels and the diamond reaches 2 from its centre, which takes 1 + 3 + 5 + 3
    // + 1 = 13 out.
    EXPECT_EQ(countPainted(layer), 37 - 13);
    EXPECT_EQ(layer[100 * 640 + 100], 0);
    EXPECT_EQ(layer[98 * 640 + 100], 0);
    // This pixel is 1 across and 2 up, a distance of 3 in steps, so it lies outside the diamond
    // and stays painted.
    EXPECT_NE(layer[98 * 640 + 99], 0);
    EXPECT_EQ(tools.diamondX, 100);
    EXPECT_EQ(tools.diamondY, 100);
    // The hole trails one step behind: the next point's disc stays filled.
    paintCanvas(tools, layer, 103, 100, 2, PreviousPoint{true, 200, 200});
    EXPECT_NE(layer[100 * 640 + 103], 0);
}

TEST(Pens, FirstSparseAirClickFromTheSeed) {
    ToolState tools = pen(5);
    Layer layer = blankLayer();
    paintCanvas(tools, layer, 100, 100);
    // The noise starts from a fixed seed, so a first click has an exact shape. A change in the
    // order in which noise is drawn would show up here.
    EXPECT_EQ(paintedPixels(layer), (Pixels{{100, 100}, {101, 100}, {102, 100}}));
}

TEST(Pens, LargeAirDrawsOneNoiseValuePerMaskCell) {
    ToolState tools = pen(13);
    Layer layer = blankLayer();
    paintCanvas(tools, layer, 100, 100);
    std::uint16_t state = 0x1F01;
    // A value is drawn for each cell whether or not it gets painted, so the state depends on the
    // mask and not on the outcome.
    for (int i = 0; i < 157; ++i) editor::nextNoise(state);  // the large mask has 157 cells
    EXPECT_EQ(tools.noiseState, state);
    const long painted = countPainted(layer);
    EXPECT_GT(painted, 0);
    EXPECT_LT(painted, 157);
}

TEST(Pens, RandomPensDrawOneDabWhenNotMovedAndCarryTheNoiseOn) {
    for (const int type : {6, 7, 14, 15}) {
        ToolState tools = pen(type);
        Layer layer = blankLayer();
        paintCanvas(tools, layer, 40, 40);
        EXPECT_EQ(paintedPixels(layer), (Pixels{{40, 40}})) << "pen " << type;
        // A dab without movement uses no noise, so the seed is unchanged.
        EXPECT_EQ(tools.noiseState, 0x1F01);

        Layer first = blankLayer();
        Layer second = blankLayer();
        // Both calls have the same arguments, and the noise left in tools by the first is what
        // makes the second differ.
        paintCanvas(tools, first, 100, 100, 2, PreviousPoint{true, 196, 200});
        paintCanvas(tools, second, 100, 100, 2, PreviousPoint{true, 196, 200});
        EXPECT_GT(countPainted(first), 0);
        EXPECT_NE(first, second) << "pen " << type;  // the noise runs on across calls
    }
}

TEST(Pens, JitterLineDrawsFourNoiseValuesAndSprayItsStrands) {
    // A jittered line takes four values. The sprays repeat it for 8 or 9 strands, giving 32 and
    // 36.
    const std::pair<int, int> draws[] = {{6, 4}, {14, 4}, {7, 4 * 8}, {15, 4 * 9}};  // d^2 = 1: first table row
    for (const auto& [type, count] : draws) {
        ToolState tools = pen(type);
        Layer layer = blankLayer();
        paintCanvas(tools, layer, 100, 100, 2, PreviousPoint{true, 198, 200});
        std::uint16_t state = 0x1F01;
        for (int i = 0; i < count; ++i) editor::nextNoise(state);
        EXPECT_EQ(tools.noiseState, state) << "pen " << type;
    }
}

TEST(Pens, JitterLineEndsAreClampedToTheCanvas) {
    ToolState tools = pen(14);
    // The tool state is kept across the rounds, so each one tries different noise.
    for (int i = 0; i < 50; ++i) {
        Layer layer = blankLayer();
        paintCanvas(tools, layer, 0, 0, 2, PreviousPoint{true, 2, 2});
        for (const auto& [x, y] : paintedPixels(layer)) {
            // The line runs between (1, 1) and (0, 0), so 1 is the largest end coordinate, and 4
            // is the furthest a pixel may lie beyond it.
            EXPECT_LE(x, 1 + 4);
            EXPECT_LE(y, 1 + 4);
        }
    }
}

TEST(Pens, DynamicWidthNarrowsWithSpeed) {
    struct Case {
        int prevX;
        long painted;
    };
    // Moves of 1, 3 and 6 canvas pixels to the right, pen size 1.
    for (const Case c : {Case{99, 9}, Case{97, 2}, Case{94, 1}}) {
        ToolState tools = pen(11);
        Layer layer = blankLayer();
        paintCanvas(tools, layer, 100, 100, 2, PreviousPoint{true, c.prevX * 2, 200});
        EXPECT_EQ(countPainted(layer), c.painted) << "from " << c.prevX;
    }
}

TEST(Pens, NamesInOrder) {
    // The table is indexed by pen type, so its order has to follow the type numbers: entry 12
    // names the pen made by pen(12) above.
    EXPECT_STREQ(editor::penNames[0], "1 px");
    EXPECT_STREQ(editor::penNames[12], "Hollow diamond");
    EXPECT_STREQ(editor::penNames[15], "Heavy spray");
}

}  // namespace
