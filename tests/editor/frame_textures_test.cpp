/*
 * Draws frames through the running app and reads pixels back, to check how frame textures are
 * built, reused, limited and tinted. The canvas is shown at two screen units per pixel, so a pixel
 * set at (10, 10) is read at (20, 20). Tests that write pixels directly call markDirty() before
 * drawing again, since the cache would otherwise hand back the texture made earlier.
 */
#include "editor_app.h"

namespace {

using editor_test::EditorApp;

class FrameTextures : public EditorApp {
protected:
    // Clears the target to white, draws the current frame over the whole window and reads a pixel.
    SDL_Color drawnAt(int x, int y, bool onion) {
        // White shows through wherever the frame is transparent, so a white reading means that
        // nothing was drawn there.
        SDL_SetRenderDrawColor(app().renderer, 255, 255, 255, 255);
        SDL_RenderClear(app().renderer);
        app().drawCurrentFrame(0, 0, 1280, 720, onion);
        return harness.pixel(x, y);
    }
};

bool same(SDL_Color a, SDL_Color b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

TEST_F(FrameTextures, TheTopLayerShowsAndEmptyPixelsAreTransparent) {
    openNote(1);
    // The last two arguments are frame and layer. Layer 0 lies above layer 3, so colour 5 has to
    // hide colour 9.
    pixel(10, 10, 0, 0) = 5;
    pixel(10, 10, 0, 3) = 9;
    app().markDirty();
    const dulk::Color five = app().note.document.palette[5];
    EXPECT_TRUE(same(drawnAt(20, 20, false), SDL_Color{five.r, five.g, five.b, 255}));
    EXPECT_TRUE(same(drawnAt(100, 100, false), SDL_Color{255, 255, 255, 255}));
}

TEST_F(FrameTextures, ReusedUntilTheNoteChanges) {
    openNote(1);
    SDL_Texture* first = app().frameTexture(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(app().frameTexture(0), first);
    pixel(0, 0) = 3;
    app().markDirty();
    EXPECT_EQ(app().frameCache.size(), 0u);
    ASSERT_NE(app().frameTexture(0), nullptr);
    const dulk::Color three = app().note.document.palette[3];
    EXPECT_TRUE(same(drawnAt(0, 0, false), SDL_Color{three.r, three.g, three.b, 255}));
    EXPECT_EQ(app().frameTexture(5), nullptr);  // past the end
    app().note.open = false;
    EXPECT_EQ(app().frameTexture(0), nullptr);
}

TEST_F(FrameTextures, PlayingALongNoteThroughKeepsAtMost64Textures) {
    openNote(200);
    // Frames 0 to 199 each get a texture, so 136 older ones have to leave for the cache to end at
    // 64.
    for (std::uint64_t i = 0; i < 200; ++i) ASSERT_NE(app().frameTexture(i), nullptr);
    EXPECT_EQ(app().frameCache.size(), 64u);
}

TEST_F(FrameTextures, OnionSkinTintsThePreviousFrameOnly) {
    openNote(2);
    pixel(50, 50, 0) = 2;  // black on the previous frame
    app().editor.frame = 1;
    // Tinting black leaves it black, so the result is grey: 255 * (255 - 55) / 255 = 200 in each
    // channel.
    const SDL_Color onion = drawnAt(100, 100, true);
    // Black at alpha 55 tinted (255, 96, 104) over white.
    EXPECT_TRUE(same(onion, SDL_Color{200, 200, 200, 255})) << int(onion.r) << " " << int(onion.g);
    app().preferences.onionSkin = false;
    EXPECT_TRUE(same(drawnAt(100, 100, true), SDL_Color{255, 255, 255, 255}));
    app().preferences.onionSkin = true;
    EXPECT_TRUE(same(drawnAt(100, 100, false), SDL_Color{255, 255, 255, 255}));
    app().editor.frame = 0;  // no wrap to the last frame
    pixel(50, 50, 1) = 2;
    app().markDirty();
    EXPECT_TRUE(same(drawnAt(300, 300, true), SDL_Color{255, 255, 255, 255}));
}

TEST_F(FrameTextures, TheLockBadge) {
    SDL_SetRenderDrawColor(app().renderer, 255, 255, 255, 255);
    SDL_RenderClear(app().renderer);
    app().drawLockIcon(100, 100);
    EXPECT_TRUE(same(harness.pixel(113, 118), SDL_Color{28, 30, 35, 255}));    // keyhole
    EXPECT_TRUE(same(harness.pixel(106, 117), SDL_Color{255, 255, 255, 255}));  // body
    EXPECT_TRUE(same(harness.pixel(108, 111), SDL_Color{255, 255, 255, 255}));  // shackle
    // The disc is blended over white, so its red is checked against a bound rather than an exact
    // value.
    const SDL_Color disc = harness.pixel(102, 114);
    EXPECT_LT(disc.r, 60);  // dark disc, slightly see-through
    EXPECT_TRUE(same(harness.pixel(100, 100), SDL_Color{255, 255, 255, 255}));  // outside the disc
}

}  // namespace
