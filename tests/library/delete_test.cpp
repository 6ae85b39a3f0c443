/*
 * Checks what App::deleteDocument removes from disk and what it leaves in the app's state. The
 * fixture writes two notes whose edit times differ by one, so the scan lists newer at index 0 and
 * older at index 1, and the tests pick their target by that index. On the sequence screen the open
 * note's own file is expected to go, in the other tests the selected entry's.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "library/library_fixtures.h"

namespace {

using library_test::currentFolder;
using library_test::NoteSpec;
using library_test::writeNote;
namespace fs = std::filesystem;

class Delete : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(harness.start());
        older = currentFolder(app()) + "/OLDER.dulk";
        newer = currentFolder(app()) + "/NEWER.dulk";
        writeNote(older, NoteSpec{.title = "older", .modifiedAt = 1700000001});
        writeNote(newer, NoteSpec{.title = "newer", .modifiedAt = 1700000002});
        app().scanLibrary();
        ASSERT_EQ(app().library.items.size(), 2u);
    }
    App& app() { return harness.app(); }
    // Opens the note at path as the editor's note.
    void open(const std::string& path) {
        // Loads straight into the app's state instead of going through App::openItem, so path and
        // open are set by hand. A failed load returns from this helper alone, with both unset, and
        // the test runs on.
        std::string error;
        ASSERT_TRUE(dulk::loadSignedFile(path, app().note.document, app().user.identity.fileKey, error));
        app().note.path = path;
        app().note.open = true;
    }
    AppHarness harness;
    std::string older;
    std::string newer;
};

TEST_F(Delete, AnotherNoteGoesAndTheOpenNoteStays) {
    open(newer);
    app().library.selection = 1;
    app().modal = Modal::DeleteNote;
    app().screen.current = Screen::Details;
    // Drops the sounds played so far, so that the last one checked below belongs to the deletion.
    harness.played.clear();
    app().deleteDocument();
    EXPECT_FALSE(fs::exists(older));
    EXPECT_TRUE(app().note.open);
    EXPECT_EQ(app().note.document.metadata.title, "newer");
    ASSERT_EQ(app().library.items.size(), 1u);
    // Index 1 lies past the end of the list that is left, so the selection moves back to 0.
    EXPECT_EQ(app().library.selection, 0u);
    EXPECT_EQ(app().modal, Modal::None);
    EXPECT_EQ(app().screen.target, Screen::Library);
    EXPECT_EQ(app().toast.text, "Tamberlino deleted");
    EXPECT_EQ(harness.played.back().first, "delete_complete");
}

TEST_F(Delete, TheOpenNoteIsClosedWhenItsFileGoes) {
    open(newer);
    // Unsaved changes are dropped with the note and must not bring the file back.
    app().note.dirty = true;
    app().library.selection = 0;
    app().deleteDocument();
    EXPECT_FALSE(fs::exists(newer));
    EXPECT_FALSE(app().note.open);
    EXPECT_FALSE(app().note.dirty);
    EXPECT_TRUE(app().note.path.empty());
    EXPECT_TRUE(app().note.document.frames.empty());
    EXPECT_TRUE(app().note.document.metadata.title.empty());
}

TEST_F(Delete, FromTheSequenceScreenItIsTheOpenNotesOwnFile) {
    open(older);
    app().library.selection = 0;  // the newer note is selected in the library
    app().screen.current = Screen::Sequence;
    EXPECT_TRUE(app().canDeleteNote());
    app().deleteDocument();
    EXPECT_FALSE(fs::exists(older));
    EXPECT_TRUE(fs::exists(newer));
    EXPECT_FALSE(app().note.open);
}

TEST_F(Delete, FromTheSequenceScreenANoteWithoutAFileDeletesNothing) {
    // The document exists in memory with no path set, so there is no file to delete, although the
    // library has entries.
    app().note.document = testsupport::minimalNote();
    app().note.open = true;
    app().modal = Modal::DeleteNote;
    app().screen.current = Screen::Sequence;
    EXPECT_FALSE(app().canDeleteNote());
    app().deleteDocument();
    EXPECT_TRUE(fs::exists(older));
    EXPECT_TRUE(fs::exists(newer));
    EXPECT_TRUE(app().note.open);
    EXPECT_EQ(app().modal, Modal::DeleteNote);
}

TEST_F(Delete, AFailedRemovalChangesNothing) {
    // The file goes after the scan, so the list still has entry 1 but the removal finds nothing.
    fs::remove(older);
    app().library.selection = 1;
    app().modal = Modal::DeleteNote;
    app().deleteDocument();
    EXPECT_EQ(app().toast.text, "Could not delete this Tamberlino");
    EXPECT_EQ(app().modal, Modal::DeleteNote);
    EXPECT_EQ(app().library.items.size(), 2u);
}

TEST_F(Delete, NothingHappensWithoutASelectedEntry) {
    // Two entries have the indexes 0 and 1, so 2 is the first one past the end.
    app().library.selection = 2;
    app().deleteDocument();
    EXPECT_TRUE(fs::exists(older));
    EXPECT_TRUE(fs::exists(newer));
    EXPECT_TRUE(app().toast.text.empty());
}

}  // namespace
