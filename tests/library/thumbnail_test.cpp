/*
 * Checks which frame of a note stands for it in the library, how that frame's layers are flattened
 * to 640 by 360 RGBA pixels, and how the textures are cached. The pixel tests build a note in
 * memory, set single palette entries and layer cells, and look at single pixels of the result. The
 * texture tests run an App through its harness with note files in the current folder and then
 * inspect app.library.thumbs. The bound tests use the cache alone, with strings in place of
 * textures and a callback that logs what is dropped.
 */
#include "library/thumbnail.h"
#include "library/thumb_cache.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "library/library_fixtures.h"

namespace {

using library_test::NoteSpec;

// Rows follow each other at four bytes a pixel, so (2, 0) starts at byte 8 and (0, 1) at byte
// 2560. Nothing checks the range: x must stay below 640 and y inside the buffer.
std::array<std::uint8_t, 4> pixelAt(const std::vector<std::uint8_t>& rgba, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * 640 + static_cast<std::size_t>(x)) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

TEST(Thumbnail, ShowsTheCoverFrameOrTheLastWhenTheCoverIsBeyondIt) {
    dulk::Document note = library_test::makeNote(NoteSpec{.frames = 3});
    note.metadata.coverFrame = 1;
    EXPECT_EQ(library::thumbnailFrame(note), 1u);
    // With three frames the last index is 2, so a cover of 7 falls back to 2.
    note.metadata.coverFrame = 7;
    EXPECT_EQ(library::thumbnailFrame(note), 2u);
    note.palette[4] = {9, 8, 7, 255};
    // Only frame 2 gets this cell, so the pixel below shows that the drawing uses the same
    // fallback as thumbnailFrame.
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
    // For (0, 0) this comes to red 26870 / 255 = 105, green 15340 / 255 = 60 and blue 10210 / 255
    // = 40.
    ASSERT_TRUE(library::thumbnailPixels(note, rgba.data()));
    // A' = 128 + 255 * 127 / 255 = 255; each channel (c' * 128 + c * 255 * 127 / 255) / 255, truncated.
    EXPECT_EQ(pixelAt(rgba, 0, 0), (std::array<std::uint8_t, 4>{(200 * 128 + 10 * 127) / 255,
                                                                (100 * 128 + 20 * 127) / 255,
                                                                (50 * 128 + 30 * 127) / 255, 255}));
    // Over nothing, a translucent colour keeps its own channels and alpha; it is not multiplied by
    // the alpha.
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
    // The file does not exist yet. If this failure were cached, the call after writeNote would
    // still return null.
    EXPECT_EQ(app.thumbTexture(item), nullptr);
    EXPECT_FALSE(app.library.thumbs.contains(item.path));
    library_test::writeNote(item.path, NoteSpec{});
    SDL_Texture* texture = app.thumbTexture(item);
    ASSERT_NE(texture, nullptr);
    int w = 0;
    int h = 0;
    SDL_QueryTexture(texture, nullptr, nullptr, &w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 360);
    // With the file gone a second build could not succeed, so the same pointer must come from the
    // cache.
    std::filesystem::remove(item.path);
    EXPECT_EQ(app.thumbTexture(item), texture);
}

// Values are names; the destroy function records what the cache let go of.
struct Recorder {
    std::vector<std::string> destroyed;
    // The callback holds this, so a copied Recorder would log into the one it was copied from. The
    // log is declared before the cache and therefore still exists while the cache is torn down.
    library::ThumbCache<std::string> cache{3, [this](std::string& value) { destroyed.push_back(value); }};
};

TEST(ThumbCacheBound, DropsTheLeastRecentlyUsedBeyondItsCapacity) {
    Recorder r;
    r.cache.put("a", "A");
    r.cache.put("b", "B");
    r.cache.put("c", "C");
    ASSERT_NE(r.cache.find("a"), nullptr);  // a is now the most recent; b the least
    r.cache.put("d", "D");
    EXPECT_EQ(r.destroyed, (std::vector<std::string>{"B"}));
    EXPECT_FALSE(r.cache.contains("b"));
    // This find counts as a use too. From the oldest, the order is now c, d, a, so the next put
    // drops c.
    EXPECT_EQ(*r.cache.find("a"), "A");
    r.cache.put("e", "E");
    EXPECT_EQ(r.destroyed, (std::vector<std::string>{"B", "C"}));
    EXPECT_EQ(r.cache.size(), 3u);
    // A new value for a kept path replaces the old one, which is destroyed.
    r.cache.put("d", "D2");
    EXPECT_EQ(r.destroyed.back(), "D");
    EXPECT_EQ(*r.cache.find("d"), "D2");
    EXPECT_EQ(r.cache.size(), 3u);
}

TEST(ThumbCacheBound, RetainEraseAndClearDestroyWhatTheyDrop) {
    Recorder r;
    r.cache.put("keep", "K");
    r.cache.put("gone1", "G1");
    r.cache.put("gone2", "G2");
    r.cache.retain([](const std::string& path) { return path == "keep"; });
    EXPECT_EQ(r.cache.size(), 1u);
    EXPECT_EQ(r.destroyed.size(), 2u);
    // Erasing an absent path must not call the destroy function.
    r.cache.erase("missing");
    EXPECT_EQ(r.destroyed.size(), 2u);
    r.cache.put("x", "X");
    r.cache.erase("keep");
    EXPECT_EQ(r.destroyed.back(), "K");
    r.cache.clear();
    EXPECT_EQ(r.destroyed.back(), "X");
    EXPECT_EQ(r.cache.size(), 0u);
    EXPECT_EQ(r.cache.find("x"), nullptr);
}

// Paging through a library keeps the shown page and at most the bound; a deleted note's
// thumbnail is let go.
TEST(ThumbTexture, PagingStaysBoundedAndADeletedNotesThumbnailGoes) {
    AppHarness harness;
    ASSERT_TRUE(harness.start());
    App& app = harness.app();
    constexpr int kNotes = 40;
    for (int n = 0; n < kNotes; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "/N%02d.dulk", n);
        library_test::writeNote(library_test::currentFolder(app) + name,
                                NoteSpec{.modifiedAt = 1700000000u + static_cast<unsigned>(n)});
    }
    // The notes were written straight to disk, so library.items has to be filled from the folder
    // before paging.
    app.scanLibrary();
    ASSERT_EQ(app.library.items.size(), static_cast<std::size_t>(kNotes));
    library_test::showScreen(app, Screen::Library);
    // Rounds up so that a partly filled last page counts: a page size of 12 would give (40 + 11) /
    // 12 = 4 pages.
    const int pages = (kNotes + library::kPageSize - 1) / library::kPageSize;
    std::size_t most = 0;
    for (int page = 0; page < pages; ++page) {
        app.library.page = page;
        harness.frame();
        most = std::max(most, app.library.thumbs.size());
        for (int i = page * library::kPageSize; i < std::min(kNotes, (page + 1) * library::kPageSize); ++i) {
            EXPECT_TRUE(app.library.thumbs.contains(app.library.items[static_cast<std::size_t>(i)].path)) << i;
        }
    }
    // Equality, not just a limit: the notes must be enough to fill the cache, or the bound would
    // not have been put to the test.
    EXPECT_EQ(most, app.library.thumbs.capacity());
    EXPECT_GE(app.library.thumbs.capacity(), 3u * library::kPageSize);

    // The last page is shown; delete its first entry.
    const std::size_t victim = static_cast<std::size_t>((pages - 1) * library::kPageSize);
    // Copied, because the delete may take the item out of the list this path lives in.
    const std::string victimPath = app.library.items[victim].path;
    ASSERT_TRUE(app.library.thumbs.contains(victimPath));
    app.library.selection = victim;
    app.deleteDocument();
    ASSERT_FALSE(std::filesystem::exists(victimPath));
    EXPECT_FALSE(app.library.thumbs.contains(victimPath));
    EXPECT_LE(app.library.thumbs.size(), app.library.thumbs.capacity());
}

}  // namespace
