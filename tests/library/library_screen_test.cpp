/*
 * Tests the library screen by its two inputs, clicks and keys. clickAt places a release and draws
 * the screen, since renderLibrary is where widgets react, while keys hands a button mask to
 * libraryKeys without drawing. Both act on the same library selection, page, modal and screen
 * state, which the tests read back along with some drawn pixels. Notes are written to the current
 * folder and reach the list through scanLibrary. A screen change shows first in screen.target, so
 * showScreen puts the library back between steps that leave it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>

#include "library/library_fixtures.h"

namespace {

using library_test::currentFolder;
using library_test::NoteSpec;
using library_test::releaseAt;
using library_test::showScreen;
using library_test::writeNote;

class LibraryScreen : public testing::Test {
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs on an App that did
    // not start.
    void SetUp() override {
        ASSERT_TRUE(harness.start());
        showScreen(app(), Screen::Library);
    }
    App& app() { return harness.app(); }
    // n notes, the first listed first (newest edit first).
    void addNotes(int n) {
        for (int i = 0; i < n; ++i) {
            // Sixteen hex digits and the terminating zero.
            char id[17];
            std::snprintf(id, sizeof id, "%016X", 0xA000 + i);
            writeNote(currentFolder(app()) + "/" + id + ".dulk",
                      NoteSpec{.title = "Note " + std::to_string(i),
                               .modifiedAt = testsupport::kCreatedAt + 100 - static_cast<std::uint64_t>(i),
                               .noteId = id});
        }
        app().scanLibrary();
    }
    void clickAt(int x, int y) {
        releaseAt(app(), x, y);
        app().renderLibrary();
        // Without this the next draw would handle the same click again.
        app().input.released = false;
    }
    void keys(std::uint32_t pressed) { app().libraryKeys(pressed); }
    AppHarness harness;
};

TEST_F(LibraryScreen, AnEmptyFolderOffersCreateAndNothingToEditOrDetail) {
    app().renderLibrary();
    // The one page dot of an empty folder, in the shown page's colour.
    const SDL_Color dot = harness.pixel(587, 658);
    // SDL_Color has no comparison of its own; arrays of int give one, and print as numbers when
    // the check fails.
    EXPECT_EQ((std::array<int, 3>{dot.r, dot.g, dot.b}), (std::array<int, 3>{255, 117, 30}));
    clickAt(980, 660);  // Edit
    clickAt(1140, 660);  // Details
    clickAt(1225, 366);  // where ">" would be
    EXPECT_EQ(app().screen.effective(), Screen::Library);
    EXPECT_FALSE(app().note.open);
    // Creating saves the note at once, which is why the list already holds one entry while the
    // canvas is still only the target.
    clickAt(640, 459);  // Create
    EXPECT_TRUE(app().note.open);
    EXPECT_EQ(app().library.items.size(), 1u);
    EXPECT_EQ(app().screen.target, Screen::Canvas);
}

TEST_F(LibraryScreen, SevenNotesPageWithTheArrowPillsOnly) {
    addNotes(7);
    // The place of a hidden pill must be dead, not merely undrawn.
    clickAt(55, 366);  // "<" is not shown on the first page
    EXPECT_EQ(app().library.page, 0);
    clickAt(1225, 366);
    EXPECT_EQ(app().library.page, 1);
    clickAt(1225, 366);  // ">" is not shown on the last page
    EXPECT_EQ(app().library.page, 1);
    EXPECT_EQ(app().library.selection, 0u);  // paging never moves the selection
    clickAt(55, 366);
    EXPECT_EQ(app().library.page, 0);
}

TEST_F(LibraryScreen, ACardClickSelectsThenOpensTheDetails) {
    addNotes(3);
    // Set beforehand to show that opening the details folds them again.
    app().detailsExpanded = true;
    harness.played.clear();
    // Cards are 372 apart, so this point, (621, 249), lies in the second column of the first row.
    clickAt(99 + 372 + 150, 149 + 100);  // the second card
    EXPECT_EQ(app().library.selection, 1u);
    ASSERT_FALSE(harness.played.empty());
    EXPECT_EQ(harness.played.back().first, "button_on");
    EXPECT_EQ(app().screen.effective(), Screen::Library);
    // The same point again: the card is now the selected one, so this click opens it.
    clickAt(99 + 372 + 150, 149 + 100);
    EXPECT_EQ(app().screen.target, Screen::Details);
    EXPECT_FALSE(app().detailsExpanded);
}

TEST_F(LibraryScreen, ArrowKeysMoveOverTheWholeListAndLeaveThePage) {
    addNotes(8);
    // Entry 6 belongs to the second page, yet the page stays 0: keys move the selection without
    // turning pages.
    for (int i = 0; i < 6; ++i) keys(PadButton::Right);
    EXPECT_EQ(app().library.selection, 6u);
    EXPECT_EQ(app().library.page, 0);
    keys(PadButton::Right);
    keys(PadButton::Right);  // not past the last
    EXPECT_EQ(app().library.selection, 7u);
    // Up and Down move by a row of three. From 7, Down would need entry 10 of 8 and is ignored
    // rather than cut back to the last entry.
    keys(PadButton::Down);  // 10 is outside
    EXPECT_EQ(app().library.selection, 7u);
    // Up goes 7, 4, 1, and from 1 there is no entry three back, so the next Up changes nothing.
    keys(PadButton::Up);
    EXPECT_EQ(app().library.selection, 4u);
    keys(PadButton::Up);
    EXPECT_EQ(app().library.selection, 1u);
    keys(PadButton::Up);  // below 3 it stays
    keys(PadButton::Left);
    keys(PadButton::Left);
    EXPECT_EQ(app().library.selection, 0u);
}

TEST_F(LibraryScreen, KeysOpenDetailsDeleteTitleAndSettings) {
    addNotes(2);
    keys(PadButton::X);
    EXPECT_EQ(app().modal, Modal::DeleteNote);
    // The dialog opens with its highlight at the start.
    EXPECT_EQ(app().modalSelection, 0);
    app().modal = Modal::None;
    app().detailsExpanded = true;
    keys(PadButton::A);
    EXPECT_EQ(app().screen.target, Screen::Details);
    EXPECT_FALSE(app().detailsExpanded);
    // The previous key set a new target screen, so the library is made current again before the
    // next one.
    showScreen(app(), Screen::Library);
    keys(PadButton::R | PadButton::A);  // R ends the handling
    EXPECT_EQ(app().screen.target, Screen::Settings);
    // Settings remembers where it was opened from, so that leaving it can lead back here.
    EXPECT_EQ(app().settingsReturn, Screen::Library);
    showScreen(app(), Screen::Library);
    keys(PadButton::B | PadButton::X);  // B ends the handling
    EXPECT_EQ(app().screen.target, Screen::Title);
    // Had X been handled after B, the delete dialog would be open over the title screen.
    EXPECT_EQ(app().modal, Modal::None);
    showScreen(app(), Screen::Library);
    keys(PadButton::Y);
    EXPECT_TRUE(app().note.open);
    EXPECT_EQ(app().screen.target, Screen::Canvas);
}

TEST_F(LibraryScreen, AnEmptyListIgnoresTheEntryKeysAndPlusMakesANote) {
    // These three act on the selected entry, and selection 0 names nothing in an empty list.
    keys(PadButton::X | PadButton::A | PadButton::Y);
    EXPECT_EQ(app().modal, Modal::None);
    EXPECT_EQ(app().screen.effective(), Screen::Library);
    keys(PadButton::Plus);
    EXPECT_TRUE(app().note.open);
    EXPECT_EQ(app().library.items.size(), 1u);
}

TEST_F(LibraryScreen, TheOpenNotesCardShowsTheFrameBeingEdited) {
    addNotes(1);
    app().openItem(0, true);
    // An unsaved change: the card shows it, the thumbnail of the file would not.
    auto& top = app().note.document.frames[0].layers[0];
    std::fill(top.begin(), top.end(), std::uint8_t{2});
    // The pixels were changed behind the App's back, so pictures it made of the frames earlier
    // have to be dropped before drawing.
    app().invalidateFrames();
    showScreen(app(), Screen::Library);
    app().renderLibrary();
    // Any point inside the first card would do, because the whole top layer is ink 2.
    const SDL_Color inside = harness.pixel(99 + 160, 149 + 60);
    const dulk::Color ink = app().note.document.palette[2];
    EXPECT_EQ((std::array<int, 3>{inside.r, inside.g, inside.b}), (std::array<int, 3>{ink.r, ink.g, ink.b}));
}

TEST_F(LibraryScreen, TheFolderIconsOpenThePickerAndTheNewFolderEntry) {
    // A leftover highlight, to show that the picker opens at its first entry.
    app().modalSelection = 4;
    clickAt(70, 50);
    EXPECT_EQ(app().modal, Modal::FolderOptions);
    EXPECT_EQ(app().modalSelection, 0);
    app().modal = Modal::None;
    clickAt(150, 50);
    EXPECT_EQ(app().modal, Modal::TextEntry);
    EXPECT_EQ(app().textEntry.kind, TextEntryKind::NewFolder);
    EXPECT_TRUE(app().textEntry.text.empty());
    SDL_StopTextInput();
}

TEST_F(LibraryScreen, Screenshot) {
    library_test::addDrawnNotes(app(), 8);
    // Entry 2 is the third card of the first row, whose left side is at 99 + 2 * 372 = 843.
    app().library.selection = 2;
    harness.frame();
    harness.frame();  // the hover lifts settle
    EXPECT_FALSE(harness.screenshot("library_screen").empty());
    // The selected third card has the orange outline and the play badge.
    const SDL_Color outline = harness.pixel(99 + 2 * 372 + 160, 153 + 1);
    EXPECT_EQ((std::array<int, 3>{outline.r, outline.g, outline.b}), (std::array<int, 3>{255, 117, 30}));
}

}  // namespace
