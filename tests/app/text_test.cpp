#include <gtest/gtest.h>

#include "app/colors.h"
#include "app/text.h"
#include "support/app_harness.h"

namespace {

TEST(TextCacheKey, IsSizeFaceColourAndText) {
    EXPECT_EQ(textCacheKey(19, false, ORANGE, "Back"), "19R255:117:30:Back");
    EXPECT_EQ(textCacheKey(28, true, INK, "Title"), "28B28:30:35:Title");
    EXPECT_EQ(textCacheKey(19, false, {255, 117, 30, 10}, "Back"), "19R255:117:30:Back");
}

TEST(Text, CachesEachSizeColourAndFaceSeparately) {
    AppHarness harness;
    ASSERT_TRUE(harness.start());
    App& app = harness.app();
    app.textCache.clear();
    app.text("Back", 10, 10, 19, INK, false);
    app.text("Back", 10, 10, 19, ORANGE, false);
    app.text("Back", 10, 10, 19, ORANGE, true);
    app.text("Back", 10, 10, 19, ORANGE, true);
    EXPECT_EQ(app.textCache.size(), 3u);
    EXPECT_EQ(app.fontCache.size(), 1u);
    app.text("", 10, 10, 19, INK, false);
    EXPECT_EQ(app.textCache.size(), 3u);
}

TEST(Text, The401stTextFlushesTheCache) {
    AppHarness harness;
    ASSERT_TRUE(harness.start());
    App& app = harness.app();
    app.textCache.clear();
    for (int i = 0; i < 400; ++i) app.rawText("t" + std::to_string(i), 0, 0, 12, INK, false);
    EXPECT_EQ(app.textCache.size(), 400u);
    app.rawText("newest", 0, 0, 12, INK, false);
    ASSERT_EQ(app.textCache.size(), 1u);
    EXPECT_EQ(app.textCache.begin()->first, textCacheKey(12, false, INK, "newest"));
}

TEST(Text, DrawsTheBrandedTextWhileRawTextDoesNot) {
    AppHarness harness;
    ASSERT_TRUE(harness.start());
    App& app = harness.app();
    app.branding.noteWord = "Flip";
    app.textCache.clear();
    app.text("one Tamberlino", 0, 0, 19, INK, false);
    app.rawText("one Tamberlino", 0, 0, 19, INK, false);
    EXPECT_EQ(app.textCache.count(textCacheKey(19, false, INK, "one Flip")), 1u);
    EXPECT_EQ(app.textCache.count(textCacheKey(19, false, INK, "one Tamberlino")), 1u);
}

TEST(Text, AMissingFontDrawsNothingAndIsNotRetried) {
    AppHarness harness;
    ASSERT_TRUE(harness.start());
    App& app = harness.app();
    app.assetDir = "/nonexistent";
    EXPECT_EQ(app.font(33), nullptr);
    app.text("x", 0, 0, 33, INK, false);
    app.centered("x", 0, 0, 10, 10, 33, INK, false);
    EXPECT_EQ(app.fontCache.count({33, false}), 1u);
    EXPECT_EQ(app.textCache.size(), 0u);
}

}  // namespace
