/*
 * Checks how the app loads, caches and draws its pictures, including what happens when one is
 * missing. Images are requested by a path below the asset folder and kept in a cache, where a
 * failed load also leaves its mark. The pixel tests first clear the renderer to a known colour,
 * then draw and read back, so what was painted can be told from what was left alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "app/colors.h"
#include "support/app_harness.h"

namespace {

// Two requests and one drawing ask for the same file, yet only the first failure is logged: the
// later ones must be answered from the cache.
TEST(Images, AMissingImageIsLoggedOnce) {
    AppHarness harness;
    ASSERT_TRUE(harness.start());
    App& app = harness.app();
    EXPECT_EQ(app.image("ui/NoSuchPicture.png"), nullptr);
    EXPECT_EQ(app.image("ui/NoSuchPicture.png"), nullptr);
    app.drawImage("ui/NoSuchPicture.png", 0, 0, 10, 10);
    const auto lines = harness.logLines();
    const std::string prefix = "asset load failed: " + app.assetDir + "/ui/NoSuchPicture.png :: ";
    // Only the start of the line is compared, because the reason after the colons comes from the
    // loader.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }),
              1);
}

TEST(Images, ArtworkKeepsHardPixelsWhileInterfaceImagesAreSmoothed) {
    AppHarness harness;
    ASSERT_TRUE(harness.start());
    App& app = harness.app();
    SDL_ScaleMode mode;
    ASSERT_NE(app.image("art/tamberlino-gallery.png"), nullptr);
    SDL_GetTextureScaleMode(app.image("art/tamberlino-gallery.png"), &mode);
    EXPECT_EQ(mode, SDL_ScaleModeNearest);
    SDL_GetTextureScaleMode(app.image("ui/BackButton.png"), &mode);
    EXPECT_EQ(mode, SDL_ScaleModeLinear);
}

TEST(Images, DrawImageWithoutAreaStillLoadsTheImage) {
    AppHarness harness;
    ASSERT_TRUE(harness.start());
    App& app = harness.app();
    app.drawImage("ui/icons/Coin.png", 0, 0, 0, 10);
    // The count comes first because operator[] would itself add an empty entry for a missing key.
    EXPECT_EQ(app.imageCache.count("ui/icons/Coin.png"), 1u);
    EXPECT_NE(app.imageCache["ui/icons/Coin.png"], nullptr);
}

TEST(Images, SvgIconsLoadThroughTheSvgReader) {
    AppHarness harness;
    ASSERT_TRUE(harness.start());
    SDL_Texture* camera = harness.app().image("ui/icons/Camera.svg");
    ASSERT_NE(camera, nullptr);
    int w = 0;
    int h = 0;
    SDL_QueryTexture(camera, nullptr, nullptr, &w, &h);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 64);
    EXPECT_NE(harness.app().whiteImage("ui/icons/Camera.svg"), nullptr);
}

TEST(Images, WhiteIconsKeepTheirSoftAlphaButNoColour) {
    AppHarness harness;
    ASSERT_TRUE(harness.start());
    App& app = harness.app();
    SDL_Texture* white = app.whiteImage("ui/icons/Play.png");
    ASSERT_NE(white, nullptr);
    // The second request returns the same texture, so the white version is made once and kept.
    EXPECT_EQ(app.whiteImage("ui/icons/Play.png"), white);
    // On black, a white pixel's brightness equals its alpha: an alpha of 128 reads as about 128 in
    // all three channels. Full and partial brightness therefore count solid and soft pixels.
    SDL_SetRenderDrawColor(app.renderer, 0, 0, 0, 255);
    SDL_RenderClear(app.renderer);
    app.drawTexture(white, 0, 0, 64, 64);
    int full = 0;
    int partial = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const SDL_Color c = harness.pixel(x, y);
            EXPECT_TRUE(c.r == c.g && c.g == c.b) << x << "," << y;
            if (c.r == 255) ++full;
            else if (c.r > 0) ++partial;
        }
    }
    EXPECT_GT(full, 500);
    EXPECT_GT(partial, 10);
    EXPECT_EQ(app.whiteImage("ui/missing.png"), nullptr);
    const auto lines = harness.logLines();
    // This must be the last line logged, so nothing may write to the log between the failed
    // request and the check.
    EXPECT_EQ(lines.back().rfind("white icon load failed: " + app.assetDir + "/ui/missing.png :: ", 0), 0u);
}

// Drawn white on a dark ground, the camera still shows its lens: a dark ring between the lens and the body.
TEST(Images, TheWhiteCameraShowsItsLens) {
    AppHarness harness;
    ASSERT_TRUE(harness.start());
    App& app = harness.app();
    SDL_SetRenderDrawColor(app.renderer, 0, 0, 0, 255);
    SDL_RenderClear(app.renderer);
    app.drawTexture(app.whiteImage("ui/icons/Camera.svg"), 0, 0, 64, 64);
    EXPECT_EQ(harness.pixel(32, 35).r, 255);  // the lens
    EXPECT_EQ(harness.pixel(32 + 12, 35).r, 0);  // the ring around it
    EXPECT_EQ(harness.pixel(32 - 12, 35).r, 0);
    EXPECT_EQ(harness.pixel(12, 35).r, 255);  // the body
}

// The ZR badge sits on a red pill: its disc is white and its letters red.
TEST(Images, TheZRBadgeIsAWhiteDiscWithRedLetters) {
    AppHarness harness;
    ASSERT_TRUE(harness.start());
    App& app = harness.app();
    // The ground has the colour of the pill, so the badge is judged as it looks in use.
    SDL_SetRenderDrawColor(app.renderer, 218, 47, 57, 255);
    SDL_RenderClear(app.renderer);
    app.drawTexture(app.image("ui/icons/ButtonZRText.png"), 0, 0, 64, 64);
    const SDL_Color rim = harness.pixel(12, 31);
    EXPECT_EQ((std::array<int, 3>{rim.r, rim.g, rim.b}), (std::array<int, 3>{255, 255, 255}));
    int red = 0;
    for (int x = 16; x < 48; ++x) {
        const SDL_Color c = harness.pixel(x, 31);
        // Letters that let the red ground show through count just like letters painted red. The
        // loose limits also take in smoothed edges.
        if (c.r > 180 && c.g < 110) ++red;
    }
    EXPECT_GT(red, 4);
}

TEST(Images, TheBackgroundIsWhiteOnTheCanvasEvenWithoutItsPicture) {
    AppHarness harness;
    ASSERT_TRUE(harness.start());
    App& app = harness.app();
    app.imageCache["ui/GridBackground.png"] = nullptr;  // as after a failed load
    // The dark grey 9 serves as a marker: reading it back means nothing was painted there.
    SDL_SetRenderDrawColor(app.renderer, 9, 9, 9, 255);
    SDL_RenderClear(app.renderer);
    app.screen.current = Screen::Canvas;
    app.background();
    EXPECT_EQ(harness.pixel(640, 360).r, 255);
    SDL_SetRenderDrawColor(app.renderer, 9, 9, 9, 255);
    SDL_RenderClear(app.renderer);
    app.screen.current = Screen::Library;
    app.background();
    // Away from the canvas, a missing picture means that nothing is drawn and the ground stays.
    EXPECT_EQ(harness.pixel(640, 360).r, 9);
}

}  // namespace
