/*
 * Checks the geometry and behaviour of the two overlays drawn over a screen, sliding dialogs and
 * toasts. The layout tests call pure functions with plain numbers and a fixed text width, so they
 * need no window or font. The harness tests start the app, set its state directly, then move the
 * clock and run a frame, so each result depends on the time passed since a dialog or toast began.
 * The placement suite compares the pixels of a screen before and after a toast appears.
 */
#include "app/dialog_frame.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "app/colors.h"
#include "support/app_harness.h"

namespace {

// One moment of a slide: elapsed is the milliseconds since it began, and closing turns its
// direction round.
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

// The slide lasts 150 ms and time past it leaves the panel at rest. Halfway through, an opening
// panel has covered seven eighths of its way and a closing one an eighth, with the distance cut to
// whole units. Credits travels 590 units from -460 to 130: opening gives -460 + 516 = 56, closing
// gives 130 - 73 = 57. For ChooseChannel the 632 units divide evenly by eight, so both directions
// give 9.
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
    // The cast value 11 gets the same title as Comment, so the lookup must return a title for it
    // too.
    EXPECT_EQ(modalTitleText(Modal::TextEntry, static_cast<TextEntryKind>(11)), "Comment");
    EXPECT_EQ(modalTitleText(Modal::GalleryTerms, TextEntryKind::None), "");
    // For ImportImage the flag decides whether the frame has a Close button; DeleteNote has none
    // even with the flag false.
    EXPECT_TRUE(modalHasFrameClose(Modal::ImportImage, false));
    EXPECT_FALSE(modalHasFrameClose(Modal::ImportImage, true));
    EXPECT_FALSE(modalHasFrameClose(Modal::DeleteNote, false));
}

// Ten units a byte: easy widths to reason about.
int tenPerByte(const std::string& s) { return static_cast<int>(s.size()) * 10; }

// The caller passes the measuring function, so wrapping can be checked without a font. The box
// adds 48 to the text width and is centred in 1280 units; its height is 29 a line plus 22.
TEST(ToastLayout, OneWordGivesABox48UnitsWider) {
    const auto lines = toastLines("Saved", tenPerByte);
    ASSERT_EQ(lines, std::vector<std::string>{"Saved"});
    const ToastBox box = toastBox(50, 27, lines.size());
    EXPECT_EQ(box.w, 98);
    EXPECT_EQ(box.h, 29 + 22);
    EXPECT_EQ(box.x, (1280 - 98) / 2);
    EXPECT_EQ(box.y, 82);
    EXPECT_EQ(box.radius, 23);
    // By the same sum this box is only 58 wide, and its corners are rounded less than the 23 of
    // the wider one.
    EXPECT_EQ(toastBox(10, 10, 1).radius, 17);
}

TEST(ToastLayout, WordsWrapAt1160AndALongWordKeepsItsOwnLine) {
    // 60 words of 9 bytes: 116 units between breaks, 10 words (1190 units with spaces) overflow.
    std::string text;
    for (int i = 0; i < 25; ++i) text += "abcdefghi ";
    const auto lines = toastLines(text, tenPerByte);
    // Eleven words with their ten spaces are 109 bytes, or 1090 units. A twelfth would make 1190,
    // past 1160, so the 25 words fall into lines of 11, 11 and 3.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].size(), 109u);  // ten words of nine bytes and nine spaces: 1090 units
    const std::string wide(130, 'w');
    // The middle word measures 1300 units, more than a whole line, and is kept in one piece. Its
    // neighbours would fit together but stay on separate lines, because word order is kept.
    const auto cut = toastLines("a " + wide + " b", tenPerByte);
    EXPECT_EQ(cut, (std::vector<std::string>{"a", wide, "b"}));
    // 1300 + 48 would be wider than the window, so the width stops at 1232, which leaves 24 units
    // on each side when centred.
    EXPECT_EQ(toastBox(1300, 27, cut.size()).w, 1232);
    EXPECT_EQ(toastBox(1300, 27, cut.size()).h, 3 * 29 + 22);
}

TEST(ToastLayout, WhiteSpaceCollapsesAndLineBreaksAreNotKept) {
    EXPECT_EQ(toastLines("  Save\n\tfailed:  disk  ", tenPerByte), std::vector<std::string>{"Save failed: disk"});
    // Text of white space alone gives no lines at all, not one empty line.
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
    // The box starts at y = 82, so this point lies just inside its top edge: dark while the toast
    // shows, light once it is gone.
    EXPECT_LT(harness.pixel(640, 84).r, 80);
    harness.present();
    harness.advance(2000);
    app.setToast("Replaced");
    // This is 4400 ms after the first message, past its 2500, but 100 ms short of the second one's
    // end. The toast can still be dark only if the second message set a new deadline.
    harness.advance(2400);
    harness.frame();
    EXPECT_LT(harness.pixel(640, 84).r, 80);
    harness.present();
    // Now 2501 ms have passed since the second message.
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
    // Longer than the 150 ms slide, so the dialog is at rest and the clicks below are not ignored
    // merely because it is moving.
    harness.advance(200);
    // "Open Studio" lies under the dialog's veil, outside its panel.
    harness.click(640, 650);
    // This point is inside the panel, which spans x 330 to 950 and y 130 to 590, but away from its
    // Close button.
    harness.click(480, 500);
    harness.frame();
    harness.present();
    EXPECT_EQ(app.screen.target, Screen::Title);
    EXPECT_EQ(app.modal, Modal::Credits);

    // The frame's Close button closes the Credits dialog.
    harness.click(330 + 620 - 135 + 50, 130 + 460 - 64 + 20);
    // The click at (865, 546) is measured from the panel's bottom right corner. It clears
    // app.modal at once; modalAnim keeps the dialog's slide going after that.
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
    // Return has not started a change of screen on the title beneath.
    EXPECT_EQ(app.screen.phase, 0);
    EXPECT_TRUE(app.modalAnim.closing);
    // With the 50 ms above this makes 150 since the slide-out began, so this frame ends it and
    // clears the kind.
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
    // Exactly the length of the slide, so the panel has arrived at y = 130.
    harness.advance(150);
    harness.frame();
    const SDL_Color panel = harness.pixel(340 + 300, 130 + 400);
    // SDL_Color has no equality operator, so the channels are compared as arrays of int, which
    // also print as numbers on failure.
    EXPECT_EQ((std::array<int, 3>{panel.r, panel.g, panel.b}), (std::array<int, 3>{255, 255, 255}));
    harness.screenshot("credits-dialog");
    harness.present();
}


// The bottom edge is fixed and the top moves: one line is 51 units high, three are 109, so the box
// starts 58 units higher.
TEST(ToastLayout, AtTheBottomItGrowsUpwardsFromItsLowestEdge) {
    const ToastBox one = toastBox(50, 27, 1, ToastPlace::Bottom);
    EXPECT_EQ(one.y + one.h, kToastBottom);
    const ToastBox three = toastBox(50, 27, 3, ToastPlace::Bottom);
    EXPECT_EQ(three.y + three.h, kToastBottom);
    EXPECT_EQ(three.h, 3 * 29 + 22);
}

// A toast on each screen leaves that screen's header and controls whole: what they show is the same
// with the toast as without it. The library's pills and the gallery's headers are the cases that
// were covered before.
struct ToastCase {
    // Names the screenshot and, without its hyphens, the test itself.
    const char* name;
    Screen screen;
    // Fills in the app state the screen draws; it runs after the harness has started and before
    // the screen is chosen.
    void (*setUp)(App&);
    // Areas, in window pixels, where the toast may not change a single pixel.
    std::vector<SDL_Rect> kept;
};

// Replaces whatever the library held with six entries that exist only in memory, so the screen
// looks the same on every run.
void listedNotes(App& app) {
    app.library.items.clear();
    for (int i = 0; i < 6; ++i) {
        Item item;
        item.title = "Note " + std::to_string(i);
        item.path = "/nowhere/" + std::to_string(i) + ".dulk";
        app.library.items.push_back(item);
    }
}
// Serves every gallery case in the suite: the listing, the page, the room, the comments and the
// details all draw from this data, with no request made here.
void galleryNotes(App& app) {
    Item item;
    item.title = "A gallery note";
    item.galleryId = "1";
    app.gallery.items = {item, item, item, item, item, item};
    app.comments.loaded = true;
    app.comments.list = {{"Ada", "Lovely colours", "today", {}}, {"Bo", "How did you draw the sky?", "today", {}}};
    app.galleryProfile.data.username = "Ada";
    app.galleryProfile.data.bio = "Drawing every day";
}
// A default document with one frame is enough for the screens that need an open note.
void openNote(App& app) {
    app.note.document = dulk::Document{};
    app.note.document.frames.resize(1);
    app.note.open = true;
}
void noteAndEntry(App& app) {
    openNote(app);
    listedNotes(app);
}

class ToastPlacement : public testing::TestWithParam<ToastCase> {};

TEST_P(ToastPlacement, LeavesTheScreensHeaderAndControlsWhole) {
    AppHarness harness;
    ASSERT_TRUE(harness.start());
    App& app = harness.app();
    const ToastCase& c = GetParam();
    c.setUp(app);
    // With current and target equal and the phase at 0, the app is on the screen without passing
    // through a transition.
    app.screen.current = app.screen.target = c.screen;
    app.screen.phase = 0;
    // The long wait and the second frame let anything that moves on arrival settle before the
    // reference picture is taken.
    harness.advance(3000);
    harness.frame();
    harness.present();
    harness.advance(400);
    harness.frame();
    const std::vector<std::uint8_t> without = harness.pixels();
    harness.present();
    // The clock does not move between the two pictures, so a difference between them comes from
    // the toast and not from an animation.
    app.setToast("Could not open that Tamberlino file: the file is damaged");
    harness.frame();
    harness.screenshot(std::string("toast-on-") + c.name);
    const std::vector<std::uint8_t> with = harness.pixels();
    harness.present();
    // The toast is there: its dark box at its place.
    const ToastBox box = toastBox(300, 20, 1, toastPlace(c.screen));
    // Only the y and height of the box are used. They follow from the place and the single line,
    // so the width of 300 need not match the real text.
    const SDL_Color middle = harness.pixel(640, box.y + box.h / 2);
    EXPECT_LT(middle.r + middle.g + middle.b, 3 * 90) << c.name;
    for (const SDL_Rect& r : c.kept) {
        int changed = 0;
        for (int y = r.y; y < r.y + r.h; ++y) {
            for (int x = r.x; x < r.x + r.w; ++x) {
                // Rows are 1280 pixels of four bytes: the pixel at (30, 20) starts at byte (20 *
                // 1280 + 30) * 4 = 102520.
                const std::size_t at = (static_cast<std::size_t>(y) * 1280 + static_cast<std::size_t>(x)) * 4;
                // Three bytes are compared, which leaves the fourth, alpha, out.
                if (std::memcmp(&without[at], &with[at], 3) != 0) ++changed;
            }
        }
        // Counting first gives one failure for each rectangle instead of one for each pixel.
        EXPECT_EQ(changed, 0) << c.name << ": " << r.x << "," << r.y << " " << r.w << "x" << r.h;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ToastPlacement,
    testing::Values(
        // The top pills and folders, and the bottom controls.
        ToastCase{"library", Screen::Library, listedNotes,
                  {{30, 20, 1220, 95}, {36, 616, 72, 72}, {915, 629, 315, 62}, {570, 645, 60, 25}}},
        // The order pill, channel title and room button; the back button.
        ToastCase{"gallery-listing", Screen::Gallery, galleryNotes, {{30, 26, 1220, 86}, {36, 616, 72, 72}}},
        // The page's heading and its rule; the bottom pills.
        ToastCase{"gallery-page", Screen::GalleryPage, galleryNotes, {{48, 48, 1184, 82}, {45, 628, 1190, 60}}},
        // The room's header card.
        ToastCase{"gallery-room", Screen::GalleryProfile, galleryNotes, {{95, 26, 1090, 140}}},
        // The comments' title and the note's title; the post pill.
        ToastCase{"comments", Screen::Comments, galleryNotes, {{30, 30, 700, 80}, {1015, 629, 230, 60}}},
        // The top pills and the title box; the bottom pills.
        ToastCase{"details", Screen::Details, noteAndEntry,
                  {{36, 30, 182, 52}, {1018, 30, 224, 52}, {508, 183, 665, 67}, {575, 629, 670, 62}}},
        ToastCase{"gallery-details", Screen::GalleryDetails, galleryNotes,
                  {{36, 30, 164, 52}, {1036, 30, 206, 52}, {508, 181, 665, 67}}},
        // Undo and redo, the tool buttons, the layers and the bottom controls.
        ToastCase{"canvas", Screen::Canvas, openNote,
                  {{18, 14, 148, 62}, {1198, 14, 62, 200}, {18, 238, 76, 252}, {0, 630, 1280, 90}}},
        ToastCase{"settings", Screen::Settings, openNote, {{36, 30, 260, 75}, {100, 130, 1080, 160}}}),
    [](const testing::TestParamInfo<ToastCase>& p) {
        // GoogleTest accepts only letters, digits and underscores in these names, so
        // "gallery-page" becomes "gallerypage".
        std::string name;
        for (const char* ch = p.param.name; *ch != '\0'; ++ch) {
            if (*ch != '-') name += *ch;
        }
        return name;
    });
}  // namespace
