/*
 * Tests how notes become the open note: from a list entry (openItem), as a new note (newDocument)
 * or from a file elsewhere (openDesktopNote). All three first save an open note that has changes,
 * and a failure there stops them, so the tests check both the new state and what must survive a
 * refusal. The Open fixture writes signed files into the current folder and rescans, since
 * openItem works on list positions. Import adds a folder outside the library. One test runs in a
 * child process because it limits the memory of the whole process.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "library/library_fixtures.h"
#include "note/ids.h"
#include "note/model.h"
#include "note/validate.h"
#include "platform/services.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace {

using library_test::currentFolder;
using library_test::NoteSpec;
using library_test::openChanged;
using library_test::writeNote;
namespace fs = std::filesystem;

class Open : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(harness.start()); }
    App& app() { return harness.app(); }
    // Writes a note into the current folder and rescans; returns its path.
    std::string add(const std::string& name, NoteSpec spec) {
        const std::string path = currentFolder(app()) + "/" + name + ".dulk";
        writeNote(path, spec);
        app().scanLibrary();
        return path;
    }
    // A position is good only until the next scan or save, which can reorder the list. For an
    // unlisted path the result is SIZE_MAX, which is past the end of any list.
    std::size_t indexOf(const std::string& path) {
        for (std::size_t i = 0; i < app().library.items.size(); ++i) {
            if (app().library.items[i].path == path) return i;
        }
        return SIZE_MAX;
    }
    // Like add, but the note is made and signed by the App's own identity, so it counts as the
    // user's work and not as someone else's.
    std::string addOwn(const std::string& name, NoteSpec spec = {}) {
        dulk::Document note = library_test::makeNote(spec);
        testsupport::stampCreator(note, app().user.identity, "Me");
        const std::string path = currentFolder(app()) + "/" + name + ".dulk";
        std::string error;
        // EXPECT, because gtest's ASSERT macros return without a value and so cannot be used in a
        // function that returns a string.
        EXPECT_TRUE(dulk::savePublicSignedFile(path, note, app().user.identity, error)) << error;
        app().scanLibrary();
        return path;
    }
    AppHarness harness;
};

TEST_F(Open, ForDrawingResetsTheToolsAndTakesTheDarkestInk) {
    dulk::Document note = library_test::makeNote(NoteSpec{.frames = 3});
    // With alpha 0 the other entries cannot be picked as ink. Entries 5 and 9 are equally dark, so
    // the expected 5 shows that the first of equals wins.
    for (auto& c : note.palette) c.a = 0;
    note.palette[5] = {0, 0, 0, 255};
    note.palette[9] = {0, 0, 0, 255};
    const std::string path = currentFolder(app()) + "/INK.dulk";
    writeNote(path, note);
    app().scanLibrary();
    // From here on, values left over from earlier work. Frame 7 would lie outside the three frames
    // of the new note, and the undo step belongs to a different document.
    app().tools.penSize = 9;
    app().tools.tool = Tool::Eraser;
    app().tools.squareTip = true;
    app().canvasView.colorPanel = true;
    app().editor.layer = 2;
    app().editor.frame = 7;
    app().history.undo.push_back(UndoState{});
    app().openItem(0, true);
    EXPECT_TRUE(app().note.open);
    // Opening is not an edit: picking an ink and resetting the tools must not make the note look
    // changed.
    EXPECT_FALSE(app().note.dirty);
    EXPECT_EQ(app().note.path, path);
    EXPECT_EQ(app().note.document.frames.size(), 3u);
    EXPECT_EQ(app().editor.ink, 5);
    EXPECT_EQ(app().editor.frame, 0u);
    EXPECT_EQ(app().editor.layer, 0);
    EXPECT_EQ(app().tools.penSize, 4);
    EXPECT_EQ(app().tools.tool, Tool::Pen);
    EXPECT_FALSE(app().tools.squareTip);
    EXPECT_FALSE(app().canvasView.colorPanel);
    EXPECT_TRUE(app().history.undo.empty());
    EXPECT_EQ(app().screen.target, Screen::Canvas);
}

TEST_F(Open, ForWatchingKeepsTheToolsAndShowsThePlayer) {
    add("W", NoteSpec{});
    // Values that opening for drawing would replace; watching must leave them for the next
    // drawing.
    app().tools.penSize = 9;
    app().editor.ink = 40;
    app().note.fromGallery = true;
    app().openItem(0, false);
    EXPECT_TRUE(app().note.open);
    // The note now comes from the library, so the mark of its former source has to go.
    EXPECT_FALSE(app().note.fromGallery);
    EXPECT_EQ(app().tools.penSize, 9);
    EXPECT_EQ(app().editor.ink, 40);
    EXPECT_EQ(app().screen.target, Screen::Player);
}

TEST_F(Open, ALockedEntryIsNotOpenedForDrawing) {
    add("L", NoteSpec{.locked = true});
    // Playback still runs after the refusal, which shows that the lock in the list entry is
    // checked before anything is stopped.
    app().playback.playing = true;
    app().openItem(0, true);
    EXPECT_EQ(app().toast.text, "This Tamberlino is locked and cannot be edited");
    EXPECT_FALSE(app().note.open);
    EXPECT_TRUE(app().playback.playing);
    // The lock bars editing only; the same entry opens in the player.
    app().openItem(0, false);
    EXPECT_TRUE(app().note.open);
}

TEST_F(Open, AFileLockedSinceTheScanLeavesNoNoteOpen) {
    const std::string path = add("L", NoteSpec{});
    // Written without a rescan, so the list still calls the note unlocked and the lock is found
    // only after loading.
    writeNote(path, NoteSpec{.locked = true});
    openChanged(app(), testsupport::minimalNote());
    // Without changes there is nothing to save first, so the test reaches the loading step.
    app().note.dirty = false;
    app().openItem(0, true);
    EXPECT_FALSE(app().note.open);
    EXPECT_TRUE(app().note.path.empty());
    EXPECT_TRUE(app().note.document.metadata.locked);  // the loaded note stays in memory, closed
    EXPECT_EQ(app().toast.text, "This Tamberlino is locked and cannot be edited");
}

TEST_F(Open, AFileThatNoLongerLoadsLeavesTheOpenNoteAsItWas) {
    const std::string path = add("GONE", NoteSpec{});
    // Removed after the scan, so the entry is still listed and the failure comes from reading the
    // file.
    fs::remove(path);
    openChanged(app(), testsupport::minimalNote(), "/kept/path.dulk");
    app().note.dirty = false;
    app().openItem(0, false);
    EXPECT_EQ(app().toast.text, "Could not open Tamberlino: could not open file");
    // The open note is replaced only after a successful load, so its path is still the old one.
    EXPECT_EQ(app().note.path, "/kept/path.dulk");
    EXPECT_EQ(app().note.document.metadata.title, "Test note");
    app().openItem(5, false);  // past the end: nothing
    EXPECT_EQ(app().note.path, "/kept/path.dulk");
}

TEST_F(Open, AFailedSaveOfTheChangedNoteStopsTheOpening) {
    add("OTHER", NoteSpec{.title = "other"});
    dulk::Document unsaveable = testsupport::minimalNote();
    // A note without frames cannot be saved, which forces the failure.
    unsaveable.frames.clear();
    openChanged(app(), unsaveable);
    app().openItem(0, false);
    // rfind with position 0 can match only at the start, so this checks the prefix and leaves the
    // reason after it free.
    EXPECT_EQ(app().toast.text.rfind("Save failed: ", 0), 0u) << app().toast.text;
    EXPECT_TRUE(app().note.dirty);
    // The entry to be opened is titled "other", so the old title shows that it did not replace the
    // unsaved work.
    EXPECT_EQ(app().note.document.metadata.title, "Test note");
}

TEST_F(Open, TheEntryChosenIsOpenedEvenWhenTheSaveBeforeReordersTheList) {
    add("A", NoteSpec{.title = "a", .modifiedAt = 1700000300});
    const std::string b = add("B", NoteSpec{.title = "b", .modifiedAt = 1700000200});
    const std::string c = addOwn("C", NoteSpec{.title = "c", .modifiedAt = 1700000100});
    app().openItem(indexOf(c), true);
    app().note.dirty = true;  // c is edited; its save moves it to the top of the list
    // Before the save the order is a, b, c and b has position 1. Saving c makes the order c, a, b,
    // so position 1 now means a. The entry must be remembered by more than its position for b to
    // open.
    app().openItem(indexOf(b), false);
    EXPECT_EQ(app().note.path, b);
    EXPECT_EQ(app().library.items[app().library.selection].path, b);
    EXPECT_EQ(app().library.items[0].path, c);
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// In a child process: opens entry 0 with the address space capped near what is in use, and exits 0
// when the opening failed with its message instead of ending the program.
std::uint64_t addressSpaceInUse() {
    std::ifstream statm("/proc/self/statm");
    unsigned long pages = 0;
    statm >> pages;
    return std::uint64_t{pages} * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

[[noreturn]] void openUnderAMemoryCap(App& app) {
    // Leaves 32 MiB above the present use: enough for small allocations, too little for the big
    // note.
    const rlim_t limit = static_cast<rlim_t>(addressSpaceInUse()) + (32u << 20);
    // The hard limit is lowered too, and an ordinary process cannot raise that again, so this must
    // not run in the test process itself.
    const rlimit cap{limit, limit};
    setrlimit(RLIMIT_AS, &cap);
    app.openItem(0, false);
    const bool reported = app.toast.text.rfind("Could not open Tamberlino: ", 0) == 0;
    // Leaves at once with the verdict as exit code, without running destructors or exit handlers
    // in the copied process.
    std::_Exit(reported && !app.note.open ? 0 : 1);
}
#endif

// The note is read and unpacked on a worker while the window shows the screen with the busy
// indicator over it; opened from a click, the frame being drawn goes on afterwards.
TEST_F(Open, TheBusyIndicatorShowsWhileANoteOpens) {
    const std::string path = add("LONG", NoteSpec{.frames = 24});
    app().screen.current = app().screen.target = Screen::Library;
    app().screen.phase = 0;
    harness.frame();
    harness.present();
    // A spot whose colour is compared before and after, to see the screen darken under the
    // indicator.
    const SDL_Color plain = harness.pixel(600, 20);
    // A busy period that began more than a second ago: the indicator is due.
    app().beginLoading();
    harness.advance(1500);
    const std::uint64_t presents = app().drawList.presents();
    app().openItem(0, false);
    // At least one picture was presented during the call itself, so the window was kept alive
    // while the worker read the file.
    EXPECT_GT(app().drawList.presents(), presents);
    const SDL_Color dimmed = harness.pixel(600, 20);
    EXPECT_LT(dimmed.r, plain.r);
    EXPECT_LT(dimmed.g, plain.g);
    EXPECT_TRUE(app().note.open);
    EXPECT_EQ(app().note.path, path);
    EXPECT_EQ(app().note.document.frames.size(), 24u);

    // The Edit button, clicked in the middle of drawing the library.
    app().closeOpenNote();
    app().screen.current = app().screen.target = Screen::Library;
    app().screen.phase = 0;
    harness.frame();
    harness.present();
    harness.click(980, 660);
    harness.frame();
    harness.present();
    EXPECT_TRUE(app().note.open);
    EXPECT_EQ(app().note.document.frames.size(), 24u);
    EXPECT_EQ(app().screen.target, Screen::Canvas);
    app().endLoading();
}

TEST_F(Open, ANoteTooLargeForMemoryFailsWithAMessage) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
#else
    // Memory freed by earlier tests stays mapped and can be reused under the cap, so the loaded note
    // must be larger than all the address space in use (each frame takes about 0.92 MB once loaded).
    const std::uint64_t frameBytes = std::uint64_t{dulk::kLayerSize} * dulk::kLayerCount;
    // The division gives as many frames as would fill the space in use, and 100 more add about 92
    // MB, well over the 32 MiB left free. With 460 MB in use that is about 500 + 100 = 600 frames.
    // The count stops at the largest number of frames a note may have.
    const std::size_t frames = std::min<std::uint64_t>(addressSpaceInUse() / frameBytes + 100, dulk::kMaxFrames);
    add("BIG", NoteSpec{.frames = frames});
    // The statement runs in a child process, so the limit ends with it. The empty pattern accepts
    // whatever the child prints.
    EXPECT_EXIT(openUnderAMemoryCap(app()), testing::ExitedWithCode(0), "");
#endif
}

TEST_F(Open, ANewNoteIsSavedListedAndSelectedAtOnce) {
    app().user.nickname = "Ada";
    app().preferences.defaultFps = 20;
    app().preferences.defaultSpeed = 7;
    // An older entry, so that the new note has to be found in a list of two and selected there.
    add("OLD", NoteSpec{});
    harness.played.clear();
    app().newDocument();
    EXPECT_TRUE(app().note.open);
    EXPECT_FALSE(app().note.dirty);
    const dulk::Metadata& m = app().note.document.metadata;
    EXPECT_EQ(m.title, "Tamberlino by Ada");
    EXPECT_EQ(m.authorName, "Ada");
    EXPECT_EQ(m.authorId, app().user.wkid);
    // A new note is the root of its own line of descent: root and note IDs are equal and there is
    // no parent.
    EXPECT_EQ(m.noteId, m.rootId);
    EXPECT_TRUE(m.parentId.empty());
    EXPECT_EQ(m.fps, 20);
    EXPECT_EQ(m.speed, 7);
    ASSERT_EQ(app().note.document.frames.size(), 1u);
    // The file is named after the note's ID.
    EXPECT_EQ(app().note.path, currentFolder(app()) + "/" + m.noteId + ".dulk");
    EXPECT_EQ(app().library.items[app().library.selection].path, app().note.path);
    EXPECT_EQ(app().screen.target, Screen::Canvas);
    EXPECT_EQ(app().toast.text, "New Tamberlino \xE2\x80\x94 draw now; use New to add frames");
    EXPECT_EQ(harness.played.back().first, "page_new");
}

TEST_F(Open, NewWhileTheChangedNoteIsLockedOnlySaysSo) {
    dulk::Document locked = testsupport::minimalNote();
    locked.metadata.locked = true;
    openChanged(app(), locked);
    app().newDocument();
    EXPECT_EQ(app().toast.text, "This Tamberlino is locked and cannot be edited");
    EXPECT_TRUE(app().note.document.metadata.locked);
    // Neither the changed note nor a new one was written; the refusal comes before both.
    EXPECT_TRUE(fs::is_empty(currentFolder(app())));
}

bool failingRandom(void*, std::uint64_t) { return false; }

TEST_F(Open, NewWithoutRandomBytesChangesNothing) {
    desktop::Services table = desktop::services();
    // IDs are drawn from this service. When it fails, no note may be made, since it would have no
    // ID of its own.
    table.randomBytes = failingRandom;
    desktop::ScopedServices scoped(table);
    app().newDocument();
    EXPECT_EQ(app().toast.text, "Secure random ID generation failed");
    EXPECT_FALSE(app().note.open);
}

std::string cancelledDialog(SDL_Window*, desktop::FileType, const std::string&) { return ""; }

class Import : public Open {
protected:
    // Stands for the user's other folders. Files here are not in the library until they are
    // imported.
    testsupport::TempFolder outside;
};

TEST_F(Import, AnOwnUnlockedNoteIsCopiedUnderAFreshNameAndOpenedForDrawing) {
    dulk::Document note = library_test::makeNote(NoteSpec{.title = "mine"});
    testsupport::stampCreator(note, app().user.identity, "Me");
    const std::string source = outside.file("mine.dulk");
    std::string error;
    ASSERT_TRUE(dulk::savePublicSignedFile(source, note, app().user.identity, error)) << error;
    app().openDesktopNote(source);
    ASSERT_TRUE(app().note.open);
    EXPECT_EQ(app().screen.target, Screen::Canvas);
    // The open note is the copy, so later saves do not touch the file the user picked.
    EXPECT_NE(app().note.path, source);
    EXPECT_EQ(fs::path(app().note.path).parent_path(), fs::path(currentFolder(app())));
    EXPECT_TRUE(dulk::isValidWkid(fs::path(app().note.path).stem().string()));
    // The copy is byte for byte the source, so it keeps its signature and is not written anew from
    // the loaded note.
    EXPECT_EQ(testsupport::readFileBytes(app().note.path), testsupport::readFileBytes(source));
    EXPECT_TRUE(fs::exists(source));
    EXPECT_EQ(app().library.items[app().library.selection].path, app().note.path);
}

TEST_F(Import, SomeoneElsesNoteOpensInThePlayer) {
    // Seed 2 makes an identity that is not the App's, so the note is for watching although it is
    // not locked.
    writeNote(outside.file("theirs.dulk"), NoteSpec{.seed = 2});
    app().openDesktopNote(outside.file("theirs.dulk"));
    ASSERT_TRUE(app().note.open);
    EXPECT_EQ(app().screen.target, Screen::Player);
}

TEST_F(Import, AFileAlreadyInTheFolderOpensWithoutACopy) {
    const std::string path = add("HERE", NoteSpec{});
    // The same file by another spelling. Comparing the path texts would miss this and make a
    // second copy.
    app().openDesktopNote(currentFolder(app()) + "/./HERE.dulk");
    EXPECT_TRUE(app().note.open);
    EXPECT_EQ(app().note.path, path);
    // One entry in the folder means that no copy was left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(currentFolder(app())), fs::directory_iterator()), 1);
}

TEST_F(Import, SixtyFourMebibytesAreReadAndOneByteMoreIsRefused) {
    const std::string exact = outside.file("exact.dulk");
    const std::string over = outside.file("over.dulk");
    std::ofstream(exact).close();
    std::ofstream(over).close();
    // 64 * 1024 * 1024 = 67108864 bytes. Growing an empty file fills it with zeros, which is no
    // valid note, so the two sizes fail at different steps.
    fs::resize_file(exact, 67108864);
    fs::resize_file(over, 67108865);
    app().openDesktopNote(over);
    EXPECT_EQ(app().toast.text, "Could not open that Tamberlino file.");
    app().openDesktopNote(exact);
    // This message comes from the note loader, so the file passed the size check and was read. The
    // larger one got the general message instead.
    EXPECT_EQ(app().toast.text.rfind("Could not open Tamberlino: ", 0), 0u) << app().toast.text;
    EXPECT_TRUE(fs::is_empty(currentFolder(app())));
    app().openDesktopNote(outside.file("missing.dulk"));
    EXPECT_EQ(app().toast.text, "Could not open that Tamberlino file.");
}

TEST_F(Import, NothingHappensWhileAPhotoIsConvertingOrWhenTheDialogIsCancelled) {
    writeNote(outside.file("n.dulk"), NoteSpec{});
    app().photo.converting = true;
    app().openDesktopNote(outside.file("n.dulk"));
    EXPECT_FALSE(app().note.open);
    app().photo.converting = false;
    desktop::Services table = desktop::services();
    table.chooseFile = cancelledDialog;
    desktop::ScopedServices scoped(table);
    // An empty path asks the user through the file chooser, which here returns an empty path
    // again.
    app().openDesktopNote("");
    EXPECT_FALSE(app().note.open);
    // The message was not cleared between the two attempts, so this covers both: neither one says
    // anything.
    EXPECT_TRUE(app().toast.text.empty());
}

TEST_F(Import, AChangedNoteThatCannotBeSavedStopsTheImport) {
    writeNote(outside.file("n.dulk"), NoteSpec{.title = "incoming"});
    dulk::Document unsaveable = testsupport::minimalNote();
    unsaveable.frames.clear();
    openChanged(app(), unsaveable);
    app().openDesktopNote(outside.file("n.dulk"));
    EXPECT_EQ(app().toast.text.rfind("Save failed: ", 0), 0u);
    // The incoming note has another title, so the unsaved note is still the one in memory.
    EXPECT_EQ(app().note.document.metadata.title, "Test note");
}

}  // namespace
