/*
 * Drives the library's dialogs (folder picker, new folder, export and delete) through the App's
 * own methods, without running whole frames. A dialog test sets app().modal by hand, then either
 * passes a mask of pad buttons to the dialog's key handler or draws its contents through clickIn
 * with a pointer release, because the drawing code also handles the clicks. Results are read from
 * the App's library, modal and toast state, the disk, the sound cues the harness recorded and, for
 * the held button, the drawn pixels. The file chooser is replaced during a test, so an export goes
 * no further than asking for a file.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "library/library_fixtures.h"
#include "platform/services.h"

namespace {

using library_test::currentFolder;
using library_test::NoteSpec;
using library_test::releaseAt;
using library_test::showScreen;
using library_test::writeNote;
namespace fs = std::filesystem;

// The resting panel of the dialog frame.
constexpr int kX = 330;
constexpr int kY = 130;
constexpr int kW = 620;
constexpr int kH = 460;

// Kept outside the fixture because the chooser is a free function that cannot reach fixture
// members. SetUp clears it so that a kind left by an earlier test cannot pass for this one's.
std::string lastChosenKind;
std::string scriptedChoose(SDL_Window*, desktop::FileType type, const std::string&) {
    lastChosenKind = type == desktop::FileType::Png ? "png" : type == desktop::FileType::Mp4 ? "mp4" : "other";
    return "";  // cancelled: the export itself is tested elsewhere
}

class LibraryDialogs : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(harness.start());
        showScreen(app(), Screen::Library);
        lastChosenKind.clear();
        // The table is a copy of the services in force after start, so replacing one entry leaves
        // the rest working. That is also why the override is built here and not as a plain member.
        desktop::Services table = desktop::services();
        table.chooseFile = scriptedChoose;
        dialog = std::make_unique<desktop::ScopedServices>(table);
    }
    void TearDown() override { dialog.reset(); }
    App& app() { return harness.app(); }
    void folders(std::initializer_list<const char*> names) {
        for (const char* name : names) fs::create_directories(app().library.root + "/" + name);
    }
    // Draws the open dialog's contents with a release at (x, y), as the dialog frame calls them.
    void clickIn(void (App::*contents)(int, int, int, int), int x, int y) {
        releaseAt(app(), x, y);
        // The flag and the release are both taken back after the draw, so a later draw in the same
        // test does not see this click again.
        app().modalWidgetsLive = true;
        (app().*contents)(kX, kY, kW, kH);
        app().modalWidgetsLive = false;
        app().input.released = false;
    }
    bool cuePlayed(const std::string& cue) const {
        for (const auto& played : harness.played) {
            if (played.first == cue) return true;
        }
        return false;
    }
    AppHarness harness;
    std::unique_ptr<desktop::ScopedServices> dialog;
};

TEST_F(LibraryDialogs, TheFolderListIsVisibleFoldersInByteOrder) {
    folders({"b", "A", ".hidden"});
    writeNote(app().library.root + "/b/0000000000000001.dulk", NoteSpec{.noteId = "0000000000000001"});
    app().modal = Modal::FolderOptions;
    // A stale selection beyond the new folder's single note, to show that changing folder starts
    // again at entry 0.
    app().library.selection = 3;
    // "A", "Tamberlinos" (made at start), "b": the third pill is "b".
    clickIn(&App::renderFolderOptions, kX + 300, kY + 92 + 50 * 2 + 20);
    EXPECT_EQ(app().library.folder, "b");
    EXPECT_EQ(app().library.selection, 0u);
    EXPECT_EQ(app().library.items.size(), 1u);
    EXPECT_EQ(app().modal, Modal::None);
    EXPECT_TRUE(cuePlayed("folder_open"));
}

TEST_F(LibraryDialogs, OnlySixFoldersAreShownOrChosen) {
    folders({"a1", "a2", "a3", "a4", "a5", "a6"});  // after "Tamberlinos": upper case sorts first
    app().modal = Modal::FolderOptions;
    // The seventh row would be at y = 130 + 92 + 50 * 6 + 20 = 542, where "a6" would stand; a
    // release there must leave the starting folder current.
    clickIn(&App::renderFolderOptions, kX + 300, kY + 92 + 50 * 6 + 20);
    EXPECT_EQ(app().library.folder, "Tamberlinos");
    // "Tamberlinos" is entry 0, so entry 5 is "a5", the last one shown. Down must stop there
    // although a seventh folder exists.
    app().modalSelection = 5;
    app().folderOptionsKeys(PadButton::Down);
    EXPECT_EQ(app().modalSelection, 5);
    app().folderOptionsKeys(PadButton::A);
    EXPECT_EQ(app().library.folder, "a5");
    EXPECT_EQ(app().modal, Modal::None);
}

TEST_F(LibraryDialogs, KeysPickTheHighlightModuloTheFolderCount) {
    folders({"Other"});  // "Other", "Tamberlinos"
    app().modal = Modal::FolderOptions;
    app().folderOptionsKeys(PadButton::Up);
    EXPECT_EQ(app().modalSelection, 0);
    // A highlight of 3 over two folders means 3 % 2 = 1, the second name. That folder is current
    // from the start, so the closed dialog and the cue are what show that a choice was made.
    for (int i = 0; i < 3; ++i) app().folderOptionsKeys(PadButton::Down);
    app().folderOptionsKeys(PadButton::A);
    EXPECT_EQ(app().library.folder, "Tamberlinos");
    EXPECT_EQ(app().modal, Modal::None);
    EXPECT_TRUE(cuePlayed("folder_open"));
    app().modal = Modal::FolderOptions;
    // With both buttons in one frame, cancelling wins over choosing.
    app().folderOptionsKeys(PadButton::B | PadButton::A);
    EXPECT_EQ(app().modal, Modal::None);
    EXPECT_TRUE(cuePlayed("cursor_cancel"));
}

TEST_F(LibraryDialogs, NewFolderPillOpensTheTextEntry) {
    app().modal = Modal::FolderOptions;
    clickIn(&App::renderFolderOptions, kX + 100, kY + kH - 50);
    EXPECT_EQ(app().modal, Modal::TextEntry);
    EXPECT_EQ(app().textEntry.kind, TextEntryKind::NewFolder);
    // SDL keeps text input on for the whole process, so it is turned off before the next test.
    SDL_StopTextInput();
}

TEST_F(LibraryDialogs, ANewFolderKeepsOnlyPlainCharactersDirectlyUnderTheRoot) {
    // The dots, the slash and the exclamation mark are dropped while the inner space stays, so the
    // name cannot climb out of the root.
    app().createLibraryFolder("../My Notes!");
    EXPECT_TRUE(fs::is_directory(app().library.root + "/My Notes"));
    EXPECT_EQ(app().library.folder, "My Notes");
    EXPECT_EQ(app().toast.text, "Folder created");
    app().toast.text.clear();
    // Nothing is left of this name once the non-ASCII bytes, slash and dots are gone: no folder is
    // made, the current one stays and no message appears.
    app().createLibraryFolder("\xC3\xA9/..");
    EXPECT_EQ(app().library.folder, "My Notes");
    EXPECT_TRUE(app().toast.text.empty());
}

TEST_F(LibraryDialogs, ExportKeysToggleOnceAFrameAndAExportsTheChoice) {
    app().note.document = testsupport::minimalNote();
    app().note.open = true;
    app().modal = Modal::Export;
    app().exportDialogKeys(PadButton::Down);
    // Two choices, so the second Down goes from 1 back to 0.
    app().exportDialogKeys(PadButton::Down);
    EXPECT_EQ(app().modalSelection, 0);
    // Two directions in one frame count as one toggle; if each counted, the highlight would return
    // to 0.
    app().exportDialogKeys(PadButton::Left | PadButton::Up);
    EXPECT_EQ(app().modalSelection, 1);
    app().exportDialogKeys(PadButton::A);
    EXPECT_EQ(lastChosenKind, "png");
    EXPECT_EQ(app().modal, Modal::None);
}

TEST_F(LibraryDialogs, ExportPillsWorkWhateverTheHighlight) {
    app().note.document = testsupport::minimalNote();
    app().note.open = true;
    app().modal = Modal::Export;
    // Highlight 1 stands for the PNG export, as the key test shows, so getting "mp4" proves that
    // the clicked pill decides.
    app().modalSelection = 1;
    clickIn(&App::renderExportDialog, kX + 300, kY + 180);
    EXPECT_EQ(lastChosenKind, "mp4");
    EXPECT_EQ(app().modal, Modal::None);
}

TEST_F(LibraryDialogs, DeleteTakesZrOrTheRedButtonAndNotA) {
    const std::string path = currentFolder(app()) + "/0000000000000002.dulk";
    writeNote(path, NoteSpec{.noteId = "0000000000000002"});
    // The dialog deletes the selected list entry, so the new file has to be listed first.
    app().scanLibrary();
    app().modal = Modal::DeleteNote;
    app().deleteDialogKeys(PadButton::A);
    EXPECT_TRUE(fs::exists(path));
    clickIn(&App::renderDeleteDialog, kX + 180, kY + 260);  // Cancel
    EXPECT_EQ(app().modal, Modal::None);
    EXPECT_TRUE(fs::exists(path));
    app().modal = Modal::DeleteNote;
    clickIn(&App::renderDeleteDialog, kX + 420, kY + 260);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(app().toast.text, "Tamberlino deleted");
    EXPECT_EQ(app().modal, Modal::None);
}

TEST_F(LibraryDialogs, DeleteKeysZrDeletesAndBCancels) {
    const std::string path = currentFolder(app()) + "/0000000000000003.dulk";
    writeNote(path, NoteSpec{.noteId = "0000000000000003"});
    app().scanLibrary();
    app().modal = Modal::DeleteNote;
    // B is looked at before ZR, so pressing both keeps the file.
    app().deleteDialogKeys(PadButton::B | PadButton::ZR);
    EXPECT_EQ(app().modal, Modal::None);
    EXPECT_TRUE(fs::exists(path));
    EXPECT_TRUE(cuePlayed("cursor_cancel"));
    app().modal = Modal::DeleteNote;
    app().deleteDialogKeys(PadButton::ZR);
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(LibraryDialogs, TheHeldDeleteButtonSinksWithALighterShadow) {
    app().modal = Modal::DeleteNote;
    app().modalWidgetsLive = true;
    app().input.pointerX = kX + 420;
    app().input.pointerY = kY + 260;
    // Held but not released, so the button is drawn pressed and nothing is deleted. clickIn would
    // send a release instead.
    app().input.held = true;
    app().renderDeleteDialog(kX, kY, kW, kH);
    app().modalWidgetsLive = false;
    // Pressed, the body's top edge lies 4 below its resting place less the lift (at most 3).
    const SDL_Color body = harness.pixel(kX + 380, kY + 234);
    // The edge sits at least 4 - 3 = 1 pixel below its resting place, so this pixel must not have
    // the body's red; 8 pixels further down it must.
    EXPECT_FALSE(body.r == 218 && body.g == 47 && body.b == 57);
    const SDL_Color lower = harness.pixel(kX + 380, kY + 234 + 8);
    EXPECT_EQ((std::array<int, 3>{lower.r, lower.g, lower.b}), (std::array<int, 3>{218, 47, 57}));
}

}  // namespace
