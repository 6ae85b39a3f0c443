// Every screen and dialog drawn with the longest branded names, saved as screenshots to look at, and
// every label the kit fitted checked against its room with the real fonts.
#include <gtest/gtest.h>

#include <string>

#include "app/dialog_frame.h"
#include "app/text.h"
#include "app/text_entry.h"
#include "support/app_harness.h"

namespace {

// One picture of the tour. setUp changes the app after the screen has been drawn once, and the
// modal is opened after that.
struct Stop {
    const char* name;
    Screen screen;
    Modal modal;
    void (*setUp)(App&);
};

// The tour calls setUp without a null check, so stops that need no changes still need a function.
void nothing(App&) {}
void toolPanel(App& app) { app.canvasView.toolPanel = true; }
void sizePanel(App& app) { app.canvasView.sizePanel = true; }
// The size panel follows the current tool, so the tool is chosen here as well. The pen stop needs
// no such line, because the tour resets the tool to Pen.
void brushPanel(App& app) {
    app.tools.tool = editor::Tool::Brush;
    app.canvasView.sizePanel = true;
}
void eraserPanel(App& app) {
    app.tools.tool = editor::Tool::Eraser;
    app.canvasView.sizePanel = true;
}
void colorPanel(App& app) { app.canvasView.colorPanel = true; }
void canvasMenu(App& app) {
    app.canvasView.menuOpen = true;
    // Starts fully revealed, so the picture does not depend on the menu's opening animation.
    app.canvasView.menuReveal = 1.0f;
}
void titleEntry(App& app) {
    app.textEntry.kind = TextEntryKind::Title;
    app.textEntry.text = "A title";
}

// An entry at its limit in wide letters: the field must scroll it, the counter must say it is full.
void fullEntry(App& app, TextEntryKind kind) {
    app.textEntry.kind = kind;
    app.textEntry.text.clear();
    // The length is measured with the same limit that the append obeys, so the text stops exactly
    // at the most this kind of entry allows. The loop ends only because each append below the
    // limit adds a letter.
    while (entryLength(app.textEntry.text, entryLimit(kind)) < entryLimit(kind).most) {
        appendToEntry(app.textEntry.text, "W", entryLimit(kind));
    }
}
void fullTitleEntry(App& app) { fullEntry(app, TextEntryKind::Title); }
void fullBioEntry(App& app) { fullEntry(app, TextEntryKind::GalleryBio); }
void fullNicknameEntry(App& app) { fullEntry(app, TextEntryKind::Nickname); }
void fullAppNameEntry(App& app) { fullEntry(app, TextEntryKind::AppName); }
// A listed note whose texts are all at their longest, shown on the details screen and named by the
// delete dialog; and the longest nickname on the settings card.
void longTexts(App& app) {
    Item entry;
    entry.title = std::string(240, 'W');
    entry.description = std::string(240, 'W');
    entry.authorName = std::string(24, 'W');
    entry.originalAuthorName = std::string(24, 'W');
    entry.path = "/nowhere/long.dulk";
    // Replaces the whole list, so selection 0 is sure to point at this entry.
    app.library.items = {entry};
    app.library.selection = 0;
    app.user.nickname = std::string(24, 'W');
}

// Gallery screens filled with the widest texts a reply may carry.
Item wideGalleryEntry() {
    Item item;
    item.galleryId = "n1";
    item.title = std::string(38, 'W');
    item.description = std::string(48, 'W');
    item.authorName = std::string(24, 'W');
    item.creatorId = std::string(300, 'W');  // a reply may send any length
    item.modifiedAt = 1700000000;
    // The largest signed 32-bit value, which gives the counters ten digits.
    item.coins = 2147483647;
    item.views = 2147483647;
    return item;
}
void wideGalleryDetails(App& app) {
    app.gallery.items = {wideGalleryEntry()};
    app.gallery.selection = 0;
    // The details have their own shown entry beside the list, so both are set and agree.
    app.gallery.shown = app.gallery.items[0];
}
void wideComments(App& app) {
    wideGalleryDetails(app);
    GalleryComment comment;
    comment.author = std::string(25, 'W');
    // The unbroken run of 300 letters has no space to wrap at, so it must be split inside the
    // word, while the words after it wrap normally.
    comment.text = std::string(300, 'W') + " and some words after a word too wide for the card";
    comment.date = "September 30 2023 23:59:59";
    app.comments.list = {comment, comment};
    app.comments.loaded = true;
    // Has the wrapped lines worked out again for the new list instead of reusing those of an
    // earlier one.
    app.comments.linesReady = false;
    app.comments.scroll = 0;
}
void failedComments(App& app) {
    wideGalleryDetails(app);
    // The stops share one app, so the comments put in by the wide stop have to be removed before
    // the error can stand alone.
    app.comments.list.clear();
    app.comments.loaded = false;
    app.comments.error = "Gallery returned HTTP 502: Bad Gateway";
}
// A full page: the longest heading, three paragraphs of 112 code points and eight buttons.
void fullGalleryPage(App& app) {
    gallery_page::Page& page = app.galleryPage.page;
    page.heading = std::string(64, 'W');
    page.paragraphs.assign(3, std::string(112, 'W'));
    page.buttons.clear();
    for (const char* target : {"tamberlino:latest", "tamberlino:popular", "tamberlino:profile", "tamberlino:link",
                               "/gallery/about", "/gallery/channels", "tamberlino:channel/art", "/gallery/news"}) {
        page.buttons.push_back({std::string(44, 'W'), target});
    }
    app.galleryPage.path = "/gallery/about";
    app.galleryPage.loaded = true;
}
// The low end of the counters, next to a name of 25 wide letters; the wide gallery entry covers
// the high end.
void singleCounts(App& app) {
    app.galleryProfile.data.username = std::string(25, 'W');
    app.galleryProfile.data.uploadCount = 1;
    app.galleryProfile.data.views = 1;
    app.galleryProfile.data.coins = 1;
    app.galleryProfile.data.followers = 1;
}

// The order matters. Between stops the tour resets the modal, the canvas view, the tool and the
// screen, but not the library, gallery, comments or user data that a setUp filled in. Stops meant
// to show plain content therefore have to stand before the ones that load long texts for the same
// screen.
const Stop kStops[] = {
    {"title", Screen::Title, Modal::None, nothing},
    {"library", Screen::Library, Modal::None, nothing},
    {"details", Screen::Details, Modal::None, nothing},
    {"sequence", Screen::Sequence, Modal::None, nothing},
    {"canvas", Screen::Canvas, Modal::None, nothing},
    {"canvas-tool-panel", Screen::Canvas, Modal::None, toolPanel},
    {"canvas-pen-panel", Screen::Canvas, Modal::None, sizePanel},
    {"canvas-brush-panel", Screen::Canvas, Modal::None, brushPanel},
    {"canvas-eraser-panel", Screen::Canvas, Modal::None, eraserPanel},
    {"canvas-color-panel", Screen::Canvas, Modal::None, colorPanel},
    {"canvas-menu", Screen::Canvas, Modal::None, canvasMenu},
    {"player", Screen::Player, Modal::None, nothing},
    {"settings", Screen::Settings, Modal::None, nothing},
    {"gallery-page", Screen::GalleryPage, Modal::None, nothing},
    {"gallery", Screen::Gallery, Modal::None, nothing},
    {"gallery-details", Screen::GalleryDetails, Modal::None, nothing},
    {"gallery-profile", Screen::GalleryProfile, Modal::None, nothing},
    {"comments", Screen::Comments, Modal::None, nothing},
    {"comment-pad", Screen::PostComment, Modal::None, nothing},
    {"folder-options", Screen::Library, Modal::FolderOptions, nothing},
    {"sound", Screen::Canvas, Modal::Sound, nothing},
    {"custom-branding", Screen::Settings, Modal::CustomBranding, nothing},
    {"export", Screen::Details, Modal::Export, nothing},
    {"delete", Screen::Details, Modal::DeleteNote, nothing},
    {"remove-from-gallery", Screen::GalleryDetails, Modal::RemoveFromGallery, nothing},
    {"choose-channel", Screen::Details, Modal::ChooseChannel, nothing},
    {"post-to-gallery", Screen::Details, Modal::PostToGallery, nothing},
    {"gallery-terms", Screen::Library, Modal::GalleryTerms, nothing},
    {"credits", Screen::Settings, Modal::Credits, nothing},
    {"text-entry", Screen::Details, Modal::TextEntry, titleEntry},
    {"text-entry-title-full", Screen::Details, Modal::TextEntry, fullTitleEntry},
    {"text-entry-bio-full", Screen::GalleryProfile, Modal::TextEntry, fullBioEntry},
    {"text-entry-nickname-full", Screen::Settings, Modal::TextEntry, fullNicknameEntry},
    {"text-entry-app-name-full", Screen::Settings, Modal::TextEntry, fullAppNameEntry},
    {"details-long-texts", Screen::Details, Modal::None, longTexts},
    {"delete-long-title", Screen::Details, Modal::DeleteNote, longTexts},
    {"settings-long-nickname", Screen::Settings, Modal::None, longTexts},
    {"editor-options", Screen::Canvas, Modal::EditorOptions, nothing},
    {"take-photo", Screen::Canvas, Modal::TakePhoto, nothing},
    {"add-photo", Screen::Canvas, Modal::AddPhoto, nothing},
    {"upload-photo", Screen::Canvas, Modal::UploadPhoto, nothing},
    {"import-image", Screen::Canvas, Modal::ImportImage, nothing},
    {"update-available", Screen::Settings, Modal::UpdateAvailable, nothing},
    {"gallery-details-wide", Screen::GalleryDetails, Modal::None, wideGalleryDetails},
    {"comments-wide", Screen::Comments, Modal::None, wideComments},
    {"comments-failed", Screen::Comments, Modal::None, failedComments},
    {"gallery-page-full", Screen::GalleryPage, Modal::None, fullGalleryPage},
    {"gallery-profile-one", Screen::GalleryProfile, Modal::None, singleCounts},
};

// The parameter says whether the long custom names are used.
class ScreenTour : public testing::TestWithParam<bool> {};

// Each stop is drawn three times: the bare screen, then with its setUp and dialog, then once more
// after a pause. The third frame is the one saved and checked.
TEST_P(ScreenTour, KeepsEveryFittedLabelWithinItsRoom) {
    const bool branded = GetParam();
    AppHarness harness;
    ASSERT_TRUE(harness.start());
    App& app = harness.app();
    if (branded) {
        app.branding.appName = std::string(40, 'W');
        app.branding.noteWord = "Wonderfully Long Note Wd";
        app.branding.notesWord = "Wonderfully Long NotesWd";
    }
    // The canvas, sequence and player stops work on a note, so one is opened before the tour
    // begins.
    app.newDocument();
    ASSERT_TRUE(app.note.open);
    harness.advance(3000);  // past the new note's toast
    for (const Stop& stop : kStops) {
        app.modal = Modal::None;
        app.canvasView = {};
        app.tools.tool = editor::Tool::Pen;
        // Current and target are set together with phase 0, which jumps to the screen without a
        // fade over the picture.
        app.screen.current = app.screen.target = stop.screen;
        app.screen.phase = 0;
        // This frame has no dialog, so the next stop's dialog counts as newly opened even when the
        // last stop showed the same one.
        harness.frame();
        harness.present();
        // Runs after the first frame, so whatever that frame prepares for the screen cannot
        // overwrite these values.
        stop.setUp(app);
        app.modal = stop.modal;
        harness.frame();
        harness.present();
        // Gives the dialog time to finish sliding in; the pixel checks below expect the panel at
        // its final place.
        harness.advance(400);
        // Drops the fits recorded by the first two frames, so a failure belongs to the picture
        // that was saved.
        app.labelFits.clear();
        harness.frame();
        harness.screenshot(std::string("tour-") + (branded ? "branded-" : "") + stop.name);
        if (stop.modal == Modal::TextEntry) {
            // The typed line and its caret stay inside the field, whatever its length.
            const PanelRect panel = modalPanel(Modal::TextEntry, 1000, false);
            // Scans the 64 rows of the text field, which starts 118 below the top of the panel.
            for (int y = panel.y + 118; y < panel.y + 118 + 64; ++y) {
                for (int x = panel.x; x < panel.x + panel.w; ++x) {
                    const SDL_Color p = harness.pixel(x, y);
                    // Dark in all three channels means text or caret. The field's text area is
                    // inset by 44 on each side, so dark pixels further out mean that a long line
                    // has spilled over.
                    const bool ink = p.r < 100 && p.g < 100 && p.b < 100;
                    if (ink) {
                        EXPECT_GE(x, panel.x + 44) << stop.name << " at " << x << "," << y;
                        EXPECT_LT(x, panel.x + panel.w - 44) << stop.name << " at " << x << "," << y;
                    }
                }
            }
        }
        harness.present();
        for (const auto& [key, fit] : app.labelFits) {
            // The room's width stands in the key between the first two colons: "a:120:b" gives
            // 120. Colons after the second do no harm, since the search stops there.
            const std::size_t first = key.find(':');
            const std::size_t second = key.find(':', first + 1);
            const int width = std::stoi(key.substr(first + 1, second - first - 1));
            // A label that does not fit is cut down to an ellipsis at the least. In a room
            // narrower than the ellipsis itself, that width is the allowed maximum.
            EXPECT_LE(app.textSize(fit.text, fit.size).x, std::max(width, app.textSize("\xE2\x80\xA6", fit.size).x))
                << stop.name << ": " << key;
        }
    }
}

// The full tour runs twice, first with the default names and then with the long ones, whose
// screenshots get a "branded-" prefix so that neither run overwrites the other.
INSTANTIATE_TEST_SUITE_P(Names, ScreenTour, testing::Values(false, true));

}  // namespace
