/*
 * Drives the closing of an open note through the key fixture, by the Minus button or by calling
 * closeOpenNote directly. A changed note must reach the disk before it is let go, while a locked
 * or unchanged one closes regardless.
 */
#include <gtest/gtest.h>

#include "base/paths.h"
#include "keys_fixture.h"
#include "support/note_builders.h"

namespace {

TEST(CloseNote, AChangedNoteThatCannotBeSavedStaysOpen) {
    KeysFixture f;
    f.openNote(2);
    f.show(Screen::Sequence);
    f.app.note.dirty = true;
    // The folder does not exist, so the save fails and the note must keep its frames and its dirty
    // mark.
    f.app.note.path = base::join(f.app.dataDir, "missing/folder/note.dulk");
    f.press(PadButton::Minus);
    EXPECT_TRUE(f.app.note.open);
    EXPECT_TRUE(f.app.note.dirty);
    EXPECT_EQ(f.app.note.document.frames.size(), 2u);
    // rfind from position 0 tests only the prefix; the reason after it may vary.
    EXPECT_EQ(f.app.toast.text.rfind("Save failed: ", 0), 0u) << f.app.toast.text;
    EXPECT_EQ(f.app.screen.phase, 0);
}

TEST(CloseNote, AChangedNoteIsSavedThenClosedAndTheLibraryShown) {
    KeysFixture f;
    f.openNote(2);
    f.app.note.document = testsupport::minimalNote();
    testsupport::stampCreator(f.app.note.document, f.app.user.identity, f.app.user.nickname);
    f.app.note.document.frames.resize(2);
    f.show(Screen::Sequence);
    f.app.note.dirty = true;
    // Starts on the second frame so that the reset to 0 shows.
    f.app.editor.frame = 1;
    f.press(PadButton::Minus);
    EXPECT_EQ(f.app.toast.text, "");
    EXPECT_FALSE(f.app.note.open);
    EXPECT_FALSE(f.app.note.dirty);
    EXPECT_TRUE(f.app.note.path.empty());
    EXPECT_TRUE(f.app.note.document.frames.empty());
    EXPECT_EQ(f.app.editor.frame, 0u);
    EXPECT_EQ(f.app.screen.target, Screen::Library);
    EXPECT_EQ(f.app.library.items.size(), 1u);
}

TEST(CloseNote, AnUnchangedOrLockedNoteClosesWhateverTheSave) {
    KeysFixture f;
    f.openNote(1);
    f.app.note.document.metadata.locked = true;
    f.app.note.dirty = true;
    EXPECT_TRUE(f.app.closeOpenNote());
    EXPECT_FALSE(f.app.note.open);
    f.openNote(1);
    EXPECT_TRUE(f.app.closeOpenNote());
    EXPECT_FALSE(f.app.note.open);
}

}  // namespace
