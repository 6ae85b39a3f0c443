/*
 * Pins the values a new document, palette and frame start with, and the rule by which frameRate
 * turns speed and fps into frames per second. Code that builds a note from a default document
 * relies on these values, so changing one changes such notes too.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "note/model.h"

namespace {

TEST(NoteModel, DefaultDocumentHasTheDocumentedDefaults) {
    const dulk::Document doc;
    EXPECT_EQ(doc.metadata.fps, 12);
    EXPECT_EQ(doc.metadata.speed, 0);
    EXPECT_TRUE(doc.metadata.allowSpinoffs);
    EXPECT_TRUE(doc.metadata.musicAttachedToSpeed);
    EXPECT_TRUE(doc.metadata.loop);
    EXPECT_FALSE(doc.metadata.locked);
    EXPECT_TRUE(doc.frames.empty());
    EXPECT_TRUE(doc.tracks.empty());
    EXPECT_EQ(doc.palette[3].r, 255);
    EXPECT_EQ(doc.palette[3].g, 52);
}

TEST(NoteModel, DefaultPaletteEndsInAGreyRamp) {
    const auto p = dulk::defaultPalette();
    EXPECT_EQ(p[0].a, 0);
    EXPECT_EQ((std::array<int, 4>{p[16].r, p[16].g, p[16].b, p[16].a}), (std::array<int, 4>{0, 0, 0, 255}));
    // The ramp has 240 entries, 16 to 255, for 256 grey levels: its 239 steps must add up to 255,
    // so some of them are larger than 1.
    EXPECT_EQ((std::array<int, 4>{p[17].r, p[17].g, p[17].b, p[17].a}), (std::array<int, 4>{1, 1, 1, 255}));
    EXPECT_EQ((std::array<int, 4>{p[255].r, p[255].g, p[255].b, p[255].a}), (std::array<int, 4>{255, 255, 255, 255}));
    EXPECT_EQ(p[11].r, p[10].r);
    EXPECT_EQ(p[12].g, p[6].g);
}

TEST(NoteModel, FrameIsFourTransparentLayers) {
    const dulk::Frame frame;
    for (const auto& layer : frame.layers) {
        // One byte for each of 640 * 360 pixels; index 0 is the transparent palette entry.
        ASSERT_EQ(layer.size(), 230400u);
        EXPECT_EQ(std::count(layer.begin(), layer.end(), 0), 230400);
    }
}

TEST(NoteModel, FrameRateFollowsSpeedThenFps) {
    dulk::Metadata m;
    struct Case { int speed; int fps; double rate; };
    // Speeds 1, 6 and 8 override fps 12. Speed 0 and the out-of-range 9 fall back to fps, and fps
    // 0 gives 1.0, so the result can be used as a divisor.
    for (const Case c : {Case{1, 12, 0.4985}, Case{8, 12, 29.9275}, Case{6, 12, 11.986}, Case{0, 24, 24.0},
                         Case{0, 0, 1.0}, Case{9, 7, 7.0}}) {
        m.speed = static_cast<std::uint8_t>(c.speed);
        m.fps = static_cast<std::uint8_t>(c.fps);
        EXPECT_DOUBLE_EQ(dulk::frameRate(m), c.rate) << "speed " << c.speed << " fps " << c.fps;
    }
}

}  // namespace
