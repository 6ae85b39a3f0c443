#include "app/dialog_frame.h"

#include <gtest/gtest.h>

#include <array>

#include "app/colors.h"
#include "support/app_harness.h"

namespace {

struct SlideCase {
    Modal kind;
    std::uint32_t elapsed;
    bool closing;
    PanelRect expected;
};

class PanelSlides : public ::testing::TestWithParam<SlideCase> {};

TEST_P(PanelSlides, SlideFromAboveTheWindowToTheRestPositionAndBack) {
    const SlideCase& c = GetParam();
    const PanelRect p = modalPanel(c.kind, c.elapsed, c.closing);
    EXPECT_EQ(p.x, c.expected.x);
    EXPECT_EQ(p.y, c.expected.y);
    EXPECT_EQ(p.w, c.expected.w);
    EXPECT_EQ(p.h, c.expected.h);
}

INSTANTIATE_TEST_SUITE_P(Cases, PanelSlides,
                         ::testing::Values(SlideCase{Modal::Credits, 0, false, {330, -460, 620, 460}},
                                           SlideCase{Modal::Credits, 75, false, {330, 56, 620, 460}},
                                           SlideCase{Modal::Credits, 150, false, {330, 130, 620, 460}},
                                           SlideCase{Modal::Credits, 4000, false, {330, 130, 620, 460}},
                                           SlideCase{Modal::Credits, 0, true, {330, 130, 620, 460}},
                                           SlideCase{Modal::Credits, 75, true, {330, 57, 620, 460}},
                                           SlideCase{Modal::Credits, 150, true, {330, -460, 620, 460}},
                                           SlideCase{Modal::ChooseChannel, 75, false, {224, 9, 832, 544}},
                                           SlideCase{Modal::ChooseChannel, 75, true, {224, 9, 832, 544}},
                                           SlideCase{Modal::ChooseChannel, 150, false, {224, 88, 832, 544}},
                                           SlideCase{Modal::GalleryTerms, 0, false, {42, -630, 1196, 630}},
                                           SlideCase{Modal::UpdateAvailable, 75, false, {42, -40, 1196, 630}},
                                           SlideCase{Modal::UpdateAvailable, 75, true, {42, -39, 1196, 630}},
                                           SlideCase{Modal::UpdateAvailable, 150, true, {42, -630, 1196, 630}}));

TEST(DialogTitles, TextEntryTitlesFollowTheEntryKind) {
    EXPECT_EQ(modalTitleText(Modal::TextEntry, TextEntryKind::Title), "Tamberlino Title");
    EXPECT_EQ(modalTitleText(Modal::TextEntry, TextEntryKind::PluralNoteName), "Plural Note Name");
    EXPECT_EQ(modalTitleText(Modal::TextEntry, TextEntryKind::Comment), "Comment");
    EXPECT_EQ(modalTitleText(Modal::TextEntry, static_cast<TextEntryKind>(11)), "Comment");
    EXPECT_EQ(modalTitleText(Modal::GalleryTerms, TextEntryKind::None), "");
    EXPECT_TRUE(modalHasFrameClose(Modal::ImportImage, false));
    EXPECT_FALSE(modalHasFrameClose(Modal::ImportImage, true));
    EXPECT_FALSE(modalHasFrameClose(Modal::DeleteNote, false));
}

// Ten units a byte: easy widths to reason about.
int tenPerByte(const std::string& s) { return static_cast<int>(s.size()) * 10; }

TEST(ToastLayout, OneWordGivesABox48UnitsWider) {
    const auto lines = toastLines("Saved", tenPerByte);
    ASSERT_EQ(lines, std::vector<std::string>{"Saved"});
    const ToastBox box = toastBox(50, 27, lines.size());
    EXPECT_EQ(box.w, 98);
    EXPECT_EQ(box.h, 29 + 22);
    EXPECT_EQ(box.x, (1280 - 98) / 2);
    EXPECT_EQ(box.y, 82);
    EXPECT_EQ(box.radius, 23);
    EXPECT_EQ(toastBox(10, 10, 1).radius, 17);
}

TEST(ToastLayout, WordsWrapAt1160AndALongWordKeepsItsOwnLine) {
    // 60 words of 9 bytes: 116 units between breaks, 10 words (1190 units with spaces) overflow.
    std::string text;
    for (int i = 0; i < 25; ++i) text += "abcdefghi ";
    const auto lines = toastLines(text, tenPerByte);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].size(), 109u);  // ten words of nine bytes and nine spaces: 1090 units
    const std::string wide(130, 'w');
    const auto cut = toastLines("a " + wide + " b", tenPerByte);
    EXPECT_EQ(cut, (std::vector<std::string>{"a", wide, "b"}));
    EXPECT_EQ(toastBox(1300, 27, cut.size()).w, 1232);
    EXPECT_EQ(toastBox(1300, 27, cut.size()).h, 3 * 29 + 22);
}

TEST(ToastLayout, WhiteSpaceCollapsesAndLineBreaksAreNotKept) {
    EXPECT_EQ(toastLines("  Save\n\tfailed:  disk  ", tenPerByte), std::vector<std::string>{"Save failed: disk"});
    EXPECT_TRUE(toastLines(" \n\t ", tenPerByte).empty());
}

TEST(Toast, ShowsFor2500MsAndANewMessageReplacesItAtOnce) {
    AppHarness harness;
    ASSERT_TRUE(harness.start());
    App& app = harness.app();
    harness.advance(600);
    harness.frame();
    harness.present();
    app.setToast("Saved");
    EXPECT_EQ(app.toast.untilTicks, app.now() + 2500);
    harness.frame();
    EXPECT_LT(harness.pixel(640, 84).r, 80);
    harness.present();
    harness.advance(2000);
    app.setToast("Replaced");
    harness.advance(2400);
    harness.frame();
    EXPECT_LT(harness.pixel(640, 84).r, 80);
    harness.present();
    harness.advance(101);
    harness.frame();
    EXPECT_GT(harness.pixel(640, 84).r, 150);
    harness.present();
}

TEST(DialogFrame, TheScreenUnderADialogAndAClosingDialogIgnoreClicks) {
    AppHarness harness;
    ASSERT_TRUE(harness.start());
    App& app = harness.app();
    harness.advance(600);
    harness.frame();
    harness.present();
    app.modal = Modal::Credits;
    harness.frame();
    harness.present();
    harness.advance(200);
    // "Open Studio" lies under the dialog's veil, outside its panel.
    harness.click(640, 650);
    harness.click(480, 500);
    harness.frame();
    harness.present();
    EXPECT_EQ(app.screen.target, Screen::Title);
    EXPECT_EQ(app.modal, Modal::Credits);

    // The frame's Close button closes the Credits dialog.
    harness.click(330 + 620 - 135 + 50, 130 + 460 - 64 + 20);
    harness.frame();
    harness.present();
    EXPECT_EQ(app.modal, Modal::None);
    // The next drawing starts the slide-out.
    harness.advance(10);
    harness.frame();
    harness.present();
    EXPECT_TRUE(app.modalAnim.closing);

    // While it slides out, the keys wait and its buttons are inert.
    harness.advance(50);
    harness.key(SDLK_RETURN, true);
    harness.frame();
    harness.present();
    harness.key(SDLK_RETURN, false);
    EXPECT_EQ(app.screen.phase, 0);
    EXPECT_TRUE(app.modalAnim.closing);
    harness.advance(100);
    harness.frame();
    harness.present();
    EXPECT_FALSE(app.modalAnim.closing);
    EXPECT_EQ(app.modalAnim.kind, Modal::None);
    EXPECT_EQ(app.screen.target, Screen::Title);
}

TEST(DialogFrame, TheOpeningFrameDrawsThePanelAboveTheWindow) {
    AppHarness harness;
    ASSERT_TRUE(harness.start());
    App& app = harness.app();
    harness.advance(600);
    harness.frame();
    harness.present();
    app.modal = Modal::Credits;
    harness.frame();
    // Only the veil at the panel's rest position.
    EXPECT_NE(harness.pixel(640, 300).r, 255);
    harness.present();
    harness.advance(150);
    harness.frame();
    const SDL_Color panel = harness.pixel(340 + 300, 130 + 400);
    EXPECT_EQ((std::array<int, 3>{panel.r, panel.g, panel.b}), (std::array<int, 3>{255, 255, 255}));
    harness.screenshot("credits-dialog");
    harness.present();
}

}  // namespace
