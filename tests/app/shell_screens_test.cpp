/*
 * Covers the title, player and comment pad screens by setting app state, running a frame and then
 * reading pixels or the screen the app is heading for. The logo placement is also checked as plain
 * arithmetic. Pixel reads and screenshots sit between frame and present, while the click helper
 * does a whole frame including the present, so its callers look only at state afterwards.
 */
#include "app/shell_screens.h"

#include <gtest/gtest.h>

#include <array>

#include "keys_fixture.h"

namespace {

TEST(TitleLogo, FitsA640By218BoxKeepingItsShape) {
    // The scale is the smaller of 640/w and 218/h. For 2000 by 100 that is 0.32, giving 640 by 32;
    // for 100 by 100 it is 2.18, giving 218 by 218. Both are centred on (640, 252), so y is 252 -
    // 16 = 236 and 252 - 109 = 143.
    const SDL_Rect wide = titleLogoRect(2000, 100);
    EXPECT_EQ((std::array<int, 4>{wide.x, wide.y, wide.w, wide.h}), (std::array<int, 4>{320, 236, 640, 32}));
    const SDL_Rect square = titleLogoRect(100, 100);
    EXPECT_EQ((std::array<int, 4>{square.x, square.y, square.w, square.h}), (std::array<int, 4>{531, 143, 218, 218}));
    // A zero width yields an empty rectangle. At 100000 by 1 the scale is 0.0064, so the height
    // truncates to 0.
    EXPECT_EQ(titleLogoRect(0, 10).w, 0);
    EXPECT_EQ(titleLogoRect(100000, 1).h, 0);
}

// One frame of the screen with a click at (x, y), past any fade.
void clickOn(KeysFixture& f, int x, int y) {
    f.harness.advance(20);
    f.harness.click(x, y);
    f.harness.frame();
    f.harness.present();
}

TEST(TitleScreen, ALogoIsDrawnInsteadOfTheName) {
    KeysFixture f;
    SDL_Texture* logo = SDL_CreateTexture(f.app.renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, 2000, 100);
    ASSERT_NE(logo, nullptr);
    // In ABGR8888 the top byte is alpha and the lowest is red, so this value is opaque red.
    std::vector<std::uint32_t> red(2000 * 100, 0xFF0000FFu);
    SDL_UpdateTexture(logo, nullptr, red.data(), 2000 * 4);
    f.app.branding.titleLogo = logo;
    f.harness.frame();
    // The logo covers x 320 to 959 and y 236 to 267. (330, 240) is inside it and (330, 230) is
    // just above, where red would mean the picture had been stretched to the full box.
    const SDL_Color inside = f.harness.pixel(330, 240);
    EXPECT_EQ((std::array<int, 3>{inside.r, inside.g, inside.b}), (std::array<int, 3>{255, 0, 0}));
    EXPECT_NE(f.harness.pixel(330, 230).g, 0);
    f.harness.screenshot("title-screen-wide-logo");
    f.harness.present();
}

TEST(PlayerScreen, TheBackButtonStepsFiveFramesAndTheEndsDisableTheirButtons) {
    KeysFixture f;
    f.openNote(14);
    f.show(Screen::Player);
    // Five back from 12 is 7; from 3 the step stops at 0.
    f.app.editor.frame = 12;
    clickOn(f, 974 + 27, 645 + 24);
    EXPECT_EQ(f.app.editor.frame, 7u);
    f.app.editor.frame = 3;
    clickOn(f, 974 + 27, 645 + 24);
    EXPECT_EQ(f.app.editor.frame, 0u);
    clickOn(f, 1116 + 27, 645 + 24);
    EXPECT_EQ(f.app.editor.frame, 1u);
    clickOn(f, 1177 + 27, 645 + 24);
    EXPECT_EQ(f.app.editor.frame, 13u);
    // With 14 frames the last index is 13, so a forward click there changes nothing.
    clickOn(f, 1116 + 27, 645 + 24);
    EXPECT_EQ(f.app.editor.frame, 13u);
    f.harness.frame();
    f.harness.screenshot("player-screen-last-frame");
    f.harness.present();
    clickOn(f, 60, 40);
    EXPECT_EQ(f.app.screen.target, Screen::Details);
}

TEST(PlayerScreen, AGalleryNoteOffersItsCommentsAndWithoutANoteTheLibraryShows) {
    KeysFixture f;
    f.openNote(1);
    f.app.note.fromGallery = true;
    f.app.note.galleryId = "n1";
    f.app.gallery.items.resize(1);
    f.app.gallery.items[0].galleryId = "n1";
    f.show(Screen::Player);
    // A leftover offset, to show that opening the comments starts them at the top.
    f.app.comments.scroll = 40;
    f.harness.frame();
    f.harness.screenshot("player-screen-gallery-note");
    f.harness.present();
    clickOn(f, 1160, 40);
    EXPECT_EQ(f.app.screen.target, Screen::Comments);
    EXPECT_EQ(f.app.comments.scroll, 0);

    KeysFixture g;
    g.show(Screen::Player);
    g.harness.frame();
    g.harness.present();
    EXPECT_EQ(g.app.screen.target, Screen::Library);
}

TEST(CommentPad, ShowsTheDrawingAndTheDraftAndClearsOnlyTheDrawing) {
    KeysFixture f;
    f.show(Screen::PostComment);
    // The drawing is stored row by row, 640 cells wide: this is column 300, row 200. It is shown
    // at twice its size, so the cell covers x 600 to 601 and y 400 to 401, and x 603 belongs to
    // the blank cell beside it.
    f.app.comments.drawing[200 * 640 + 300] = 1;
    f.app.comments.drawingDirty = true;
    f.app.comments.draftText = "A draft";
    f.harness.frame();
    const SDL_Color ink = f.harness.pixel(601, 401);
    EXPECT_EQ((std::array<int, 3>{ink.r, ink.g, ink.b}), (std::array<int, 3>{20, 22, 28}));
    EXPECT_EQ(f.harness.pixel(603, 401).r, 255);
    EXPECT_FALSE(f.app.comments.drawingDirty);
    f.harness.screenshot("comment-pad");
    f.harness.present();

    clickOn(f, 1003 + 50, 644 + 22);
    EXPECT_EQ(f.app.comments.drawing[200 * 640 + 300], 0);
    EXPECT_EQ(f.app.comments.draftText, "A draft");

    clickOn(f, 70, 42);
    EXPECT_EQ(f.app.modal, Modal::TextEntry);
    EXPECT_EQ(f.app.textEntry.kind, TextEntryKind::Comment);
    // The entry opens blank although a draft exists.
    EXPECT_TRUE(f.app.textEntry.text.empty());
    SDL_StopTextInput();
}

}  // namespace
