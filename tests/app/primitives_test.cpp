/*
 * Checks the row arithmetic behind rounded shapes and outlines, then the pixels that result from
 * it. A row is a span whose two ends are both included, so a width of 100 from 0 runs to 99.
 */
#include <gtest/gtest.h>

#include "app/colors.h"
#include "app/primitives.h"
#include "support/app_harness.h"

namespace {

TEST(RoundedRows, ClampTheRadiusToHalfTheSmallerSide) {
    // Radius 99 is cut to 20, half the height of 40. The top row is then inset by 14 on both
    // sides: 14 to 99 - 14 = 85.
    const RowSpan first = roundedRow(0, 100, 40, 99, 0);
    EXPECT_EQ(first.x0, 14);
    EXPECT_EQ(first.x1, 85);
    const RowSpan straight = roundedRow(0, 100, 40, 99, 19);
    EXPECT_EQ(straight.x0, 0);
    EXPECT_EQ(straight.x1, 99);
    const RowSpan last = roundedRow(0, 100, 40, 99, 39);
    EXPECT_EQ(last.x0, 14);
}

TEST(RoundedRows, ANonPositiveRadiusGivesFullRows) {
    for (int radius : {0, -5}) {
        for (int i : {0, 5, 9}) {
            const RowSpan row = roundedRow(10, 30, 10, radius, i);
            EXPECT_EQ(row.x0, 10);
            EXPECT_EQ(row.x1, 39);
        }
    }
}

TEST(RoundedOutlineRows, AnOverThickRingIsAFilledShape) {
    RowSpan spans[2];
    for (int i = 0; i < 20; ++i) {
        // A thickness of 10 from top and bottom uses up the height of 20, so each row is one span
        // and the second is left unused.
        ASSERT_EQ(roundedOutlineRow(0, 60, 20, 10, 10, i, spans), 1);
        const RowSpan filled = roundedRow(0, 60, 20, 10, i);
        EXPECT_EQ(spans[0].x0, filled.x0);
        EXPECT_EQ(spans[0].x1, filled.x1);
    }
}

TEST(RoundedOutlineRows, ASmallRadiusLeavesASquareHole) {
    RowSpan spans[2];
    // radius 2, thickness 4: the inner radius is 0, so every inner row has bars of width 4.
    ASSERT_EQ(roundedOutlineRow(0, 40, 30, 2, 4, 10, spans), 2);
    EXPECT_EQ(spans[0].x0, 0);
    EXPECT_EQ(spans[0].x1, 3);
    EXPECT_EQ(spans[1].x0, 36);
    EXPECT_EQ(spans[1].x1, 39);
    // Row 2 lies within the top 4 rows of the ring, so it is one unbroken span from 0 to 39.
    ASSERT_EQ(roundedOutlineRow(0, 40, 30, 2, 4, 2, spans), 1);
    EXPECT_EQ(spans[0].x1 - spans[0].x0, 39);
}

TEST(Primitives, DrawTheSpansIntoTheRenderer) {
    AppHarness harness;
    ASSERT_TRUE(harness.start());
    App& app = harness.app();
    SDL_SetRenderDrawColor(app.renderer, 0, 0, 0, 255);
    SDL_RenderClear(app.renderer);
    app.rounded(100, 100, 100, 40, 99, WHITE);
    // The same shape as in the first row test, shifted by 100: its top row covers 114 to 185.
    EXPECT_EQ(harness.pixel(113, 100).r, 0);
    EXPECT_EQ(harness.pixel(114, 100).r, 255);
    EXPECT_EQ(harness.pixel(185, 100).r, 255);
    EXPECT_EQ(harness.pixel(186, 100).r, 0);
    // A zero width or negative height must draw nothing at all.
    app.rounded(300, 300, 0, 10, 3, WHITE);
    app.rounded(300, 300, 10, -1, 3, WHITE);
    EXPECT_EQ(harness.pixel(300, 300).r, 0);
    app.rounded(400, 400, 1, 1, 50, WHITE);
    EXPECT_EQ(harness.pixel(400, 400).r, 255);
    EXPECT_EQ(harness.pixel(401, 400).r, 0);
    app.roundedOutline(500, 500, 40, 30, 0, 0, WHITE);
    EXPECT_EQ(harness.pixel(500, 500).r, 0);
    app.fill(600, 600, 4, 4, {255, 255, 255, 128});
    const SDL_Color blended = harness.pixel(601, 601);
    // White at alpha 128 over black gives about 128; the margin of 1 allows for the renderer's
    // rounding.
    EXPECT_NEAR(blended.r, 128, 1);
}

}  // namespace
