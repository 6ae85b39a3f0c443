/*
 * Drives the details screen with simulated clicks and pad buttons and checks which dialog, target
 * screen and note state follow. Most tests add a note on disk, rescan and then click at fixed
 * screen positions; renderDetails both draws the screen and reacts to the click, so one call per
 * click is enough. The rename and screenshot tests run whole frames through the harness instead,
 * because they look at what is drawn.
 */
#include <gtest/gtest.h>

#include <array>
#include <filesystem>

#include "library/library_fixtures.h"
#include "note/ids.h"
#include "note/signed_file.h"

namespace {

using library_test::currentFolder;
using library_test::NoteSpec;
using library_test::releaseAt;
using library_test::showScreen;
using library_test::writeNote;
namespace fs = std::filesystem;

class Details : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(harness.start());
        showScreen(app(), Screen::Details);
    }
    App& app() { return harness.app(); }
    // The id replaces whatever spec.noteId held and also names the file, so the two agree. The
    // rescan puts the note into the list before any click.
    std::string add(const std::string& id, NoteSpec spec) {
        spec.noteId = id;
        const std::string path = currentFolder(app()) + "/" + id + ".dulk";
        writeNote(path, spec);
        app().scanLibrary();
        return path;
    }
    // The release flag is cleared by hand because no frame loop runs here; left set, the next
    // renderDetails would take the same click again.
    void clickAt(int x, int y) {
        releaseAt(app(), x, y);
        app().renderDetails(false);
        app().input.released = false;
    }
    AppHarness harness;
};

// Click points within the Edit and Spin-off buttons. They share their row with Export at x 660 and
// Watch at x 1160.
constexpr int kEditX = 1030;
constexpr int kSpinoffX = 885;
constexpr int kButtonsY = 660;

TEST_F(Details, AnEmptyListHasOnlyTheBackPill) {
    clickAt(580 + 80, kButtonsY);  // where Export would be
    EXPECT_EQ(app().modal, Modal::None);
    clickAt(90, 645);
    EXPECT_EQ(app().screen.target, Screen::Library);
}

TEST_F(Details, AStaleSelectionShowsTheEntryModuloTheListSize) {
    add("00000000000000A1", NoteSpec{.title = "Only"});
    // With one entry, 7 % 1 is 0, so the only note is shown and its buttons work.
    app().library.selection = 7;
    app().renderDetails(false);
    clickAt(580 + 80, kButtonsY);
    EXPECT_EQ(app().modal, Modal::Export);
}

TEST_F(Details, ALockedNoteOffersNeitherEditingNorSpinOff) {
    add("00000000000000A2", NoteSpec{.locked = true});
    // The refused clicks come first: Watch opens the note, after which a check that none is open
    // would say nothing.
    clickAt(kEditX, kButtonsY);
    clickAt(kSpinoffX, kButtonsY);
    clickAt(1137, 218);  // title edit icon, not drawn
    EXPECT_FALSE(app().note.open);
    EXPECT_EQ(app().modal, Modal::None);
    EXPECT_EQ(app().library.items.size(), 1u);
    clickAt(1160, kButtonsY);  // Watch works
    EXPECT_TRUE(app().note.open);
    EXPECT_EQ(app().screen.target, Screen::Player);
}

TEST_F(Details, SpinOffsNotAllowedLeaveEditingOn) {
    add("00000000000000A3", NoteSpec{.allowSpinoffs = false});
    // Spin-off is tried before Edit, while no note is open yet.
    clickAt(kSpinoffX, kButtonsY);
    EXPECT_FALSE(app().note.open);
    clickAt(kEditX, kButtonsY);
    EXPECT_TRUE(app().note.open);
    EXPECT_EQ(app().screen.target, Screen::Canvas);
}

TEST_F(Details, TheDescriptionBoxTogglesButItsEditIconDoesNot) {
    add("00000000000000A4", NoteSpec{});
    clickAt(700, 300);
    EXPECT_TRUE(app().detailsExpanded);
    // The icon's click must not also reach the box, or the flag would flip back to false.
    clickAt(1137, 315);
    EXPECT_TRUE(app().detailsExpanded);
    EXPECT_EQ(app().modal, Modal::TextEntry);
    EXPECT_EQ(app().textEntry.kind, TextEntryKind::Description);
    EXPECT_TRUE(app().note.open);  // the entry was opened first
    // Text input is SDL's own process-wide state, so it is switched off here before the next test.
    SDL_StopTextInput();
}

TEST_F(Details, TheTitleEditorOpensOnlyOverTheShownNote) {
    const std::string path = add("00000000000000A5", NoteSpec{.title = "Mine"});
    // The file breaks after the scan: the open fails, so nothing may be edited.
    fs::resize_file(path, 10);
    clickAt(1137, 218);
    EXPECT_EQ(app().modal, Modal::None);
    EXPECT_FALSE(app().note.open);
    // Writing the same id to the same path repairs the file. No rescan is needed, as the list
    // entry still points there.
    writeNote(path, NoteSpec{.title = "Mine", .noteId = "00000000000000A5"});
    clickAt(1137, 218);
    EXPECT_EQ(app().modal, Modal::TextEntry);
    EXPECT_EQ(app().textEntry.kind, TextEntryKind::Title);
    EXPECT_EQ(app().textEntry.text, "Mine");
    SDL_StopTextInput();
}

TEST_F(Details, SpinOffMakesANewOwnNoteWithTheLineage) {
    // The suffix " (spin-off)" takes 11 bytes and a title at most 256, which leaves 245 for the
    // old title. These 250 bytes therefore lose their last five.
    std::string longTitle(250, 'x');
    add("00000000000000A6", NoteSpec{.title = longTitle, .frames = 3});
    app().editor.frame = 2;
    clickAt(kSpinoffX, kButtonsY);
    ASSERT_TRUE(app().note.open);
    const dulk::Metadata& m = app().note.document.metadata;
    EXPECT_EQ(m.title, std::string(245, 'x') + " (spin-off)");
    // The source note is the direct parent and here also the root, so both fields carry its id,
    // while the copy gets a new one.
    EXPECT_EQ(m.rootId, "00000000000000A6");
    EXPECT_EQ(m.parentId, "00000000000000A6");
    EXPECT_NE(m.noteId, "00000000000000A6");
    const std::string own = dulk::identityFingerprint(app().user.identity.publicIdentity);
    EXPECT_EQ(dulk::identityFingerprint(m.authorIdentity), own);
    EXPECT_EQ(dulk::identityFingerprint(m.editorIdentity), own);
    EXPECT_EQ(app().toast.text, "Spin-off created with the original author and lineage preserved");
    EXPECT_EQ(app().screen.target, Screen::Canvas);
    // Saved at once as a file of its own beside the parent.
    EXPECT_FALSE(app().note.dirty);
    EXPECT_EQ(app().note.path, currentFolder(app()) + "/" + m.noteId + ".dulk");
    EXPECT_EQ(app().library.items.size(), 2u);
    // The selection follows the new file to wherever the sort has put it.
    EXPECT_EQ(app().library.items[app().library.selection].path, app().note.path);
}

TEST_F(Details, SpinOffDoesNothingWhenTheShownEntryCouldNotBeOpened) {
    const std::string shown = add("00000000000000B1", NoteSpec{.title = "Shown"});
    // The open note was changed and lives in a folder that has since gone: its save fails, so it
    // stays open instead of the shown entry.
    const std::string gone = app().library.root + "/Gone/00000000000000B2.dulk";
    library_test::openChanged(app(), library_test::makeNote(NoteSpec{.title = "Open", .noteId = "00000000000000B2"}),
                              gone);
    // Spinning off needs the shown entry opened first, and that would replace the changed note. As
    // its save fails, the whole action stops there.
    clickAt(kSpinoffX, kButtonsY);
    EXPECT_EQ(app().note.path, gone);
    EXPECT_EQ(app().note.document.metadata.noteId, "00000000000000B2");
    EXPECT_EQ(app().note.document.metadata.title, "Open");
    EXPECT_TRUE(app().note.dirty);
    // rfind with position 0 tests for a prefix. The rest of the message is the reason, which is
    // left open.
    EXPECT_EQ(app().toast.text.rfind("Save failed: ", 0), 0u) << app().toast.text;
    EXPECT_EQ(app().screen.target, Screen::Details);
    ASSERT_EQ(app().library.items.size(), 1u);
    EXPECT_EQ(app().library.items[0].path, shown);
    // Counts what is in the folder: just the shown note, so no partly made spin-off was left
    // behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(currentFolder(app())), fs::directory_iterator{}), 1);
}

TEST_F(Details, KeysGoBackEditWatchAndDelete) {
    add("00000000000000A7", NoteSpec{});
    app().detailsKeys(PadButton::ZL);
    EXPECT_EQ(app().modal, Modal::DeleteNote);
    app().modal = Modal::None;
    app().detailsKeys(PadButton::A);
    EXPECT_TRUE(app().note.open);
    EXPECT_EQ(app().screen.target, Screen::Player);
    showScreen(app(), Screen::Details);
    // With both buttons down, B wins: the screen goes back and no delete dialog opens.
    app().detailsKeys(PadButton::B | PadButton::ZL);
    EXPECT_EQ(app().screen.target, Screen::Library);
    EXPECT_EQ(app().modal, Modal::None);
    showScreen(app(), Screen::Details);
    app().detailsKeys(PadButton::Minus | PadButton::Y);  // Minus reads on
    EXPECT_EQ(app().screen.target, Screen::Canvas);
}

TEST_F(Details, DeleteAndExportOpenTheirDialogs) {
    add("00000000000000A8", NoteSpec{});
    // Starts from 1 so that the check for 0 proves the dialog resets the choice on opening.
    app().modalSelection = 1;
    clickAt(120, 60);
    EXPECT_EQ(app().modal, Modal::DeleteNote);
    EXPECT_EQ(app().modalSelection, 0);
    app().modal = Modal::None;
    app().modalSelection = 1;
    clickAt(660, kButtonsY);
    EXPECT_EQ(app().modal, Modal::Export);
    EXPECT_EQ(app().modalSelection, 0);
}

// Through real events: the title's edit icon, the typed title and Return. The next frame shows the
// new title, long before the autosave writes it; a long title stays inside its box, cut with "…".
TEST_F(Details, TheRenamedTitleShowsInTheNextFrame) {
    add("00000000000000A7", NoteSpec{.title = "Before"});
    // Back on the details of the open note, as after watching or drawing it.
    app().openItem(0, false);
    showScreen(app(), Screen::Details);
    harness.advance(1000);
    harness.frame();
    harness.present();
    harness.click(1137, 218);
    harness.frame();
    harness.present();
    ASSERT_EQ(app().modal, Modal::TextEntry);
    // One backspace for each of the six letters of "Before".
    for (int i = 0; i < 6; ++i) harness.key(SDLK_BACKSPACE, true);
    const std::string renamed =
        "After the rename, a title long enough to need cutting in its box, even at the smallest size it may take";
    // An SDL text event holds 32 bytes with its terminator, so the title is sent in pieces of 20.
    // Its 103 bytes make six events, the last with three. The text is plain ASCII, so no character
    // is split between two events.
    for (std::size_t at = 0; at < renamed.size(); at += 20) {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        SDL_strlcpy(event.text.text, renamed.substr(at, 20).c_str(), sizeof(event.text.text));
        harness.push(event);
    }
    harness.key(SDLK_RETURN, true);
    harness.advance(16);
    harness.frame();
    harness.present();
    harness.advance(200);  // past the dialog's slide, far from the 1.5 s autosave
    // Emptied so that the entries examined below come from the next frame and not from earlier
    // ones with the old title.
    app().labelFits.clear();
    harness.frame();
    harness.screenshot("details_screen_renamed");
    harness.present();
    EXPECT_TRUE(app().note.dirty);  // not saved yet
    // The list entry keeps the saved title until the note is written; the new one on screen has to
    // come from the open note.
    EXPECT_EQ(app().library.items[0].title, "Before");
    bool shown = false;
    for (const auto& [key, fit] : app().labelFits) {
        // The key contains the full text after a colon, so the label is found even though fit.text
        // is cut.
        if (key.find(":" + renamed) == std::string::npos) continue;
        shown = true;
        // The title's box runs from x 524 to 1104, which leaves 580 pixels.
        EXPECT_LE(app().textSize(fit.text, fit.size).x, 1104 - 524) << fit.text;
        // The ellipsis is three bytes in UTF-8, so its last occurrence must start three bytes
        // before the end.
        EXPECT_EQ(fit.text.rfind("\xE2\x80\xA6"), fit.text.size() - 3) << fit.text;
    }
    // Without this the loop would pass even if the title had not been drawn at all.
    EXPECT_TRUE(shown);
}

TEST_F(Details, Screenshots) {
    library_test::addDrawnNotes(app(), 5);
    app().library.selection = 1;  // the locked one
    harness.frame();
    EXPECT_FALSE(harness.screenshot("details_screen_locked").empty());
    app().library.selection = 0;
    app().detailsExpanded = true;
    harness.frame();
    EXPECT_FALSE(harness.screenshot("details_screen").empty());
    // The preview card shows the entry's cover: the sky colour of the first note's drawing.
    const SDL_Color sky = harness.pixel(430, 280);
    const dulk::Color expected = dulk::defaultPalette()[20];
    // The colours are of two different types, so their channels are compared as arrays, with alpha
    // left out.
    EXPECT_EQ((std::array<int, 3>{sky.r, sky.g, sky.b}), (std::array<int, 3>{expected.r, expected.g, expected.b}));
}

}  // namespace
