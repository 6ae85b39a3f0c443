#include "library/thumbnail.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "library/library_fixtures.h"

namespace {

using library_test::NoteSpec;

std::array<std::uint8_t, 4> pixelAt(const std::vector<std::uint8_t>& rgba, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * 640 + static_cast<std::size_t>(x)) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

TEST(Thumbnail, ShowsTheCoverFrameOrTheLastWhenTheCoverIsBeyondIt) {
    dulk::Document note = library_test::makeNote(NoteSpec{.frames = 3});
    note.metadata.coverFrame = 1;
    EXPECT_EQ(library::thumbnailFrame(note), 1u);
    note.metadata.coverFrame = 7;
    EXPECT_EQ(library::thumbnailFrame(note), 2u);
    note.palette[4] = {9, 8, 7, 255};
    note.frames[2].layers[0][0] = 4;
    std::vector<std::uint8_t> rgba(640 * 360 * 4);
    ASSERT_TRUE(library::thumbnailPixels(note, rgba.data()));
    EXPECT_EQ(pixelAt(rgba, 0, 0), (std::array<std::uint8_t, 4>{9, 8, 7, 255}));
    note.frames.clear();
    EXPECT_FALSE(library::thumbnailPixels(note, rgba.data()));
}

TEST(Thumbnail, CompositesTheLayersWithTruncatingIntegerSteps) {
    dulk::Document note = library_test::makeNote(NoteSpec{});
    note.palette[1] = {10, 20, 30, 255};
    note.palette[2] = {200, 100, 50, 128};
    note.palette[3] = {100, 0, 0, 100};
    note.palette[4] = {50, 60, 70, 255};
    dulk::Frame& f = note.frames[0];
    // (0,0): opaque at the bottom, translucent on top.
    f.layers[3][0] = 1;
    f.layers[0][0] = 2;
    // (1,0): translucent alone on layer 1.
    f.layers[1][1] = 3;
    // (2,0): an opaque layer 0 hides everything below it.
    f.layers[3][2] = 1;
    f.layers[2][2] = 3;
    f.layers[0][2] = 4;
    std::vector<std::uint8_t> rgba(640 * 360 * 4);
    ASSERT_TRUE(library::thumbnailPixels(note, rgba.data()));
    // A' = 128 + 255 * 127 / 255 = 255; each channel (c' * 128 + c * 255 * 127 / 255) / 255, truncated.
    EXPECT_EQ(pixelAt(rgba, 0, 0), (std::array<std::uint8_t, 4>{(200 * 128 + 10 * 127) / 255,
                                                                (100 * 128 + 20 * 127) / 255,
                                                                (50 * 128 + 30 * 127) / 255, 255}));
    EXPECT_EQ(pixelAt(rgba, 1, 0), (std::array<std::uint8_t, 4>{100, 0, 0, 100}));
    EXPECT_EQ(pixelAt(rgba, 2, 0), (std::array<std::uint8_t, 4>{50, 60, 70, 255}));
    EXPECT_EQ(pixelAt(rgba, 3, 0), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
}

TEST(ThumbTexture, IsBuiltOnceAndNothingIsCachedForANoteThatCannotBeRead) {
    AppHarness harness;
    ASSERT_TRUE(harness.start());
    App& app = harness.app();
    Item item;
    item.path = library_test::currentFolder(app) + "/T.dulk";
    EXPECT_EQ(app.thumbTexture(item), nullptr);
    EXPECT_EQ(app.imageCache.count("thumb:" + item.path), 0u);
    library_test::writeNote(item.path, NoteSpec{});
    SDL_Texture* texture = app.thumbTexture(item);
    ASSERT_NE(texture, nullptr);
    int w = 0;
    int h = 0;
    SDL_QueryTexture(texture, nullptr, nullptr, &w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 360);
    std::filesystem::remove(item.path);
    EXPECT_EQ(app.thumbTexture(item), texture);
}

}  // namespace
