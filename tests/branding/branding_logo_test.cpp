/*
 * Checks which picture files the app takes as a branding logo, and that a custom logo in the data
 * folder is picked up at start. Pictures are drawn with SDL and saved into the harness's data
 * folder, then loaded through a running app and judged by the texture that comes back.
 */
#include <gtest/gtest.h>

#include <SDL_image.h>

#include "support/app_harness.h"
#include "support/file_bytes.h"

namespace {

std::string writePng(const std::string& path, int w, int h) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ABGR8888);
    SDL_FillRect(surface, nullptr, 0xFF3366FFu);
    IMG_SavePNG(surface, path.c_str());
    SDL_FreeSurface(surface);
    return path;
}

TEST(BrandingLogo, AcceptsPicturesWithinTheSizeLimits) {
    AppHarness harness;
    ASSERT_TRUE(harness.start());
    App& app = harness.app();
    const std::string dir = harness.dataDir();
    struct Case {
        std::string path;
        bool loads;
    };
    std::vector<std::uint8_t> seven(7, 0x89);
    testsupport::writeFileBytes(dir + "/seven.png", seven);
    // 8388609 is one byte more than 8 MiB (8388608).
    std::vector<std::uint8_t> tooBig(8388609, 0);
    testsupport::writeFileBytes(dir + "/big.png", tooBig);
    // A side of 8192 pixels still loads and 8193 does not, even for a picture one pixel high.
    const std::vector<Case> cases = {{writePng(dir + "/one.png", 1, 1), true},
                                     {writePng(dir + "/wide.png", 8193, 1), false},
                                     {writePng(dir + "/edge.png", 8192, 2), true},
                                     {dir + "/seven.png", false},
                                     {dir + "/big.png", false},
                                     {dir + "/missing.png", false}};
    for (const Case& c : cases) {
        SDL_Texture* texture = app.loadBrandingLogo(c.path);
        EXPECT_EQ(texture != nullptr, c.loads) << c.path;
        if (texture != nullptr) {
            SDL_BlendMode mode;
            SDL_GetTextureBlendMode(texture, &mode);
            EXPECT_EQ(mode, SDL_BLENDMODE_BLEND);
            // The test owns what it loaded, so the texture goes before the next case.
            SDL_DestroyTexture(texture);
        }
    }
}

TEST(BrandingLogo, ACustomLogoBecomesTheTitleLogo) {
    AppHarness harness;
    // The logo has to be in place before start, which is when the app looks for it.
    writePng(harness.dataDir() + "/branding-logo.png", 100, 100);
    ASSERT_TRUE(harness.start());
    App& app = harness.app();
    EXPECT_EQ(app.branding.logoPath, harness.dataDir() + "/branding-logo.png");
    int w = 0;
    SDL_QueryTexture(app.branding.titleLogo, nullptr, nullptr, &w, nullptr);
    EXPECT_EQ(w, 100);
}

}  // namespace
