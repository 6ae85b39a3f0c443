// Every screen and dialog drawn with the longest branded names, saved as screenshots to look at, and
// every label the kit fitted checked against its room with the real fonts.
#include <gtest/gtest.h>

#include <string>

#include "app/text.h"
#include "support/app_harness.h"

namespace {

struct Stop {
    const char* name;
    Screen screen;
    Modal modal;
    void (*setUp)(App&);
};

void nothing(App&) {}
void toolPanel(App& app) { app.canvasView.toolPanel = true; }
void sizePanel(App& app) { app.canvasView.sizePanel = true; }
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
    app.canvasView.menuReveal = 1.0f;
}
void titleEntry(App& app) {
    app.textEntry.kind = TextEntryKind::Title;
    app.textEntry.text = "A title";
}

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
    {"editor-options", Screen::Canvas, Modal::EditorOptions, nothing},
    {"take-photo", Screen::Canvas, Modal::TakePhoto, nothing},
    {"add-photo", Screen::Canvas, Modal::AddPhoto, nothing},
    {"upload-photo", Screen::Canvas, Modal::UploadPhoto, nothing},
    {"import-image", Screen::Canvas, Modal::ImportImage, nothing},
    {"update-available", Screen::Settings, Modal::UpdateAvailable, nothing},
};

class ScreenTour : public testing::TestWithParam<bool> {};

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
    app.newDocument();
    ASSERT_TRUE(app.note.open);
    harness.advance(3000);  // past the new note's toast
    for (const Stop& stop : kStops) {
        app.modal = Modal::None;
        app.canvasView = {};
        app.tools.tool = editor::Tool::Pen;
        app.screen.current = app.screen.target = stop.screen;
        app.screen.phase = 0;
        harness.frame();
        harness.present();
        stop.setUp(app);
        app.modal = stop.modal;
        harness.frame();
        harness.present();
        harness.advance(400);
        app.labelFits.clear();
        harness.frame();
        harness.screenshot(std::string("tour-") + (branded ? "branded-" : "") + stop.name);
        harness.present();
        for (const auto& [key, fit] : app.labelFits) {
            const std::size_t first = key.find(':');
            const std::size_t second = key.find(':', first + 1);
            const int width = std::stoi(key.substr(first + 1, second - first - 1));
            EXPECT_LE(app.textSize(fit.text, fit.size).x, std::max(width, app.textSize("\xE2\x80\xA6", fit.size).x))
                << stop.name << ": " << key;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Names, ScreenTour, testing::Values(false, true));

}  // namespace
