/*
 * Drives App::saveDocument and the autosave through a started AppHarness, then checks the open
 * note, the library list and the file read back from disk. A test opens a note with openChanged,
 * which leaves it dirty, and either saves at once or moves the harness clock past 1500 ms and runs
 * a frame. A frame may only start a worker, so waitForSave has to come before the finished write
 * is checked. Two helpers support this: paint edits a pixel of the open note and savedPixel reads
 * it from the file, so a test can tell the note in memory from the snapshot that was written.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>

#include "editor/edit_context.h"
#include "library/library_fixtures.h"
#include "library/scan.h"
#include "library/thumbnail.h"
#include "note/display_composite.h"
#include "note/spinoff.h"
#include "note/validate.h"
#include "support/file_bytes.h"

namespace {

using library_test::currentFolder;
using library_test::NoteSpec;
using library_test::openChanged;
using library_test::writeNote;
namespace fs = std::filesystem;

// Reads the file back with the user's own key. A failed load is recorded with its message but does
// not stop the test, and the caller then compares against whatever the document holds.
dulk::Document load(const App& app, const std::string& path) {
    dulk::Document note;
    std::string error;
    EXPECT_TRUE(dulk::loadSignedFile(path, note, app.user.identity.fileKey, error)) << error;
    return note;
}

// gtest builds a new fixture for each test, so no note, library or clock setting carries over. The
// user must have a WKID because tests compare it with the saved editor and pass it to
// createSpinoff.
class Save : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(harness.start());
        ASSERT_FALSE(app().user.wkid.empty());
    }
    App& app() { return harness.app(); }
    AppHarness harness;
};

TEST_F(Save, TheFirstSaveNamesTheNoteByItsWkidAndStampsTheEditor) {
    app().user.nickname = "Ada";
    dulk::Document note = testsupport::minimalNote();
    note.metadata.title.clear();
    openChanged(app(), note);
    // Whole seconds, taken ahead of the save: the stamp may fall in the same second, hence the
    // later comparison is "not less than" and not "greater than".
    const auto before = static_cast<std::uint64_t>(std::time(nullptr));
    ASSERT_TRUE(app().saveDocument(false));
    const std::string path = currentFolder(app()) + "/" + std::string(testsupport::kNoteWkid) + ".dulk";
    EXPECT_EQ(app().note.path, path);
    EXPECT_FALSE(app().note.dirty);
    const dulk::Document saved = load(app(), path);
    // The title was cleared above, so this text was filled in by the save from the nickname and is
    // in the file itself, not just in the library list.
    EXPECT_EQ(saved.metadata.title, "Tamberlino by Ada");
    EXPECT_EQ(saved.metadata.editorName, "Ada");
    EXPECT_EQ(saved.metadata.editorId, app().user.wkid);
    EXPECT_EQ(saved.metadata.editorIdentity.publicKey, app().user.identity.publicIdentity.publicKey);
    EXPECT_GE(saved.metadata.modifiedAt, before);
    EXPECT_EQ(saved.metadata.createdAt, testsupport::kCreatedAt);
    ASSERT_EQ(app().library.items.size(), 1u);
    EXPECT_EQ(app().library.items[0].path, path);
    EXPECT_EQ(app().library.selection, 0u);

    // A later title change does not rename the file.
    app().note.document.metadata.title = "Renamed";
    // The title is set directly on the document, which does not mark the note as changed; without
    // this flag an unforced save would skip the write and still return true.
    app().note.dirty = true;
    ASSERT_TRUE(app().saveDocument(false));
    EXPECT_EQ(app().note.path, path);
    EXPECT_EQ(app().library.items[0].title, "Renamed");
}

TEST_F(Save, ACleanNoteIsWrittenOnlyWhenForced) {
    openChanged(app(), testsupport::minimalNote());
    // openChanged leaves the note dirty. Once that is cleared, an unforced save reports success
    // but picks no path and writes no file.
    app().note.dirty = false;
    EXPECT_TRUE(app().saveDocument(false));
    EXPECT_TRUE(app().note.path.empty());
    EXPECT_TRUE(fs::is_empty(currentFolder(app())));
    ASSERT_TRUE(app().saveDocument(true));
    const dulk::Document saved = load(app(), app().note.path);
    // Forcing a clean note is a real save: the modification time moves on to the present although
    // nothing was edited.
    EXPECT_GT(saved.metadata.modifiedAt, testsupport::kCreatedAt);
}

TEST_F(Save, NoOpenNoteOrALockedChangedNoteIsRefused) {
    // With no note open even a forced save returns false, and it does so silently, whereas the
    // refusal of a locked note below shows a message.
    EXPECT_FALSE(app().saveDocument(true));
    EXPECT_TRUE(app().toast.text.empty());
    dulk::Document note = testsupport::minimalNote();
    note.metadata.locked = true;
    openChanged(app(), note);
    // Forcing does not get past the lock when there are changes. The note stays dirty and the
    // folder empty, so the refusal neither drops the changes nor leaves a partial file.
    EXPECT_FALSE(app().saveDocument(true));
    EXPECT_EQ(app().toast.text, "This Tamberlino is locked and cannot be edited");
    EXPECT_TRUE(app().note.dirty);
    EXPECT_TRUE(fs::is_empty(currentFolder(app())));
    // A locked note without changes is written when forced.
    app().note.dirty = false;
    EXPECT_TRUE(app().saveDocument(true));
    EXPECT_TRUE(load(app(), app().note.path).metadata.locked);
}

TEST_F(Save, AFailedWriteKeepsTheChangesAndSaysWhy) {
    dulk::Document note = testsupport::minimalNote();
    note.frames.clear();  // not a valid note
    openChanged(app(), note);
    EXPECT_FALSE(app().saveDocument(false));
    // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
    // reason after it free to vary.
    EXPECT_EQ(app().toast.text.rfind("Save failed: ", 0), 0u) << app().toast.text;
    EXPECT_TRUE(app().note.dirty);
    // The path is chosen before the write is tried and is kept when the write fails, so a note can
    // have a path with no file there. A set path is therefore no proof that the note was ever
    // saved.
    EXPECT_FALSE(app().note.path.empty());
    EXPECT_FALSE(fs::exists(app().note.path));
}

// Two notes with the same note WKID, one already in the library: the second is filed under a fresh
// WKID, which becomes its note WKID as well.
TEST_F(Save, TheFirstSaveNeverOverwritesAFileOfTheSameName) {
    const std::string taken = currentFolder(app()) + "/" + std::string(testsupport::kNoteWkid) + ".dulk";
    writeNote(taken, NoteSpec{.title = "someone else's copy"});
    // The bytes and not just the title are kept, so that any rewrite of the other note's file
    // shows up in the comparison after the save.
    const std::vector<std::uint8_t> before = testsupport::readFileBytes(taken);
    app().scanLibrary();
    dulk::Document second = testsupport::minimalNote();
    ASSERT_EQ(second.metadata.noteId, testsupport::kNoteWkid);
    second.metadata.title = "mine";
    openChanged(app(), second);
    ASSERT_TRUE(app().saveDocument(false)) << app().toast.text;
    EXPECT_NE(app().note.path, taken);
    EXPECT_EQ(fs::path(app().note.path).parent_path(), fs::path(currentFolder(app())));
    const std::string fresh = fs::path(app().note.path).stem().string();
    EXPECT_TRUE(dulk::isValidWkid(fresh));
    EXPECT_EQ(testsupport::readFileBytes(taken), before);
    EXPECT_EQ(app().note.document.metadata.noteId, fresh);
    const dulk::Metadata saved = load(app(), app().note.path).metadata;
    EXPECT_EQ(saved.noteId, fresh);
    EXPECT_EQ(saved.rootId, fresh);  // an original stays its own root
    EXPECT_EQ(saved.title, "mine");
    ASSERT_EQ(app().library.items.size(), 2u);
    EXPECT_NE(app().library.items[0].noteId, app().library.items[1].noteId);
    // Holds for both entries, the one that was there first and the refiled one: the file name
    // without its extension is the note's WKID.
    for (const Item& item : app().library.items) EXPECT_EQ(fs::path(item.path).stem().string(), item.noteId);
    // Later saves keep the file and its WKID.
    app().note.dirty = true;
    ASSERT_TRUE(app().saveDocument(false));
    EXPECT_EQ(fs::path(app().note.path).stem().string(), fresh);
    EXPECT_EQ(app().library.items.size(), 2u);
}

TEST_F(Save, ASpinOffFiledUnderAFreshNameKeepsItsLineage) {
    dulk::Document child;
    std::string error;
    ASSERT_TRUE(dulk::createSpinoff(testsupport::minimalNote(), "Ada", app().user.wkid, "00000000000000C1",
                                    testsupport::kCreatedAt, child, error))
        << error;
    // createSpinoff is given a name and a WKID but no identity, so the user's public identity is
    // put in here for both author and editor.
    child.metadata.authorIdentity = child.metadata.editorIdentity = app().user.identity.publicIdentity;
    // Takes the file name that the child's own WKID would give, which forces the first save to
    // pick another.
    writeNote(currentFolder(app()) + "/00000000000000C1.dulk", NoteSpec{.noteId = "00000000000000C1"});
    openChanged(app(), child);
    ASSERT_TRUE(app().saveDocument(false)) << app().toast.text;
    const dulk::Metadata saved = load(app(), app().note.path).metadata;
    EXPECT_NE(saved.noteId, "00000000000000C1");
    EXPECT_EQ(fs::path(app().note.path).stem().string(), saved.noteId);
    // Only the child's own WKID changes. Parent and root still name the note it was made from,
    // unlike an original, whose root moves along with its fresh WKID.
    EXPECT_EQ(saved.parentId, testsupport::kNoteWkid);
    EXPECT_EQ(saved.rootId, testsupport::kNoteWkid);
}

TEST_F(Save, SelectionAndPageFollowTheSavedNote) {
    // Seven notes edited "later" than now keep the saved one on the second page.
    for (int i = 0; i < 7; ++i) {
        // 4000000000 seconds falls in the year 2096 and still fits an unsigned 32-bit value. With
        // the newest listed first, these seven take indices 0 to 6 and the saved note gets 7.
        writeNote(currentFolder(app()) + "/F" + std::to_string(i) + ".dulk",
                  NoteSpec{.modifiedAt = 4000000000u + static_cast<unsigned>(i)});
    }
    app().scanLibrary();
    openChanged(app(), testsupport::minimalNote());
    ASSERT_TRUE(app().saveDocument(false));
    EXPECT_EQ(app().library.selection, 7u);
    // Pages count from zero, so 1 is the second page. The save has to move the page together with
    // the selection, or the selected card would not be on the page shown.
    EXPECT_EQ(app().library.page, 1);
    EXPECT_EQ(app().library.items[7].path, app().note.path);
}

TEST_F(Save, ThumbnailOfTheSavedNoteIsDroppedOthersStay) {
    openChanged(app(), testsupport::minimalNote());
    ASSERT_TRUE(app().saveDocument(false));
    SDL_Texture* old = SDL_CreateTexture(app().renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, 2, 2);
    const std::string other = currentFolder(app()) + "/OTHER.dulk";
    writeNote(other, NoteSpec{});
    app().scanLibrary();
    app().library.thumbs.put(app().note.path, old);
    // A null texture still counts as an entry: contains asks whether the path is known, not
    // whether there is a picture. No second texture is needed to show that this entry survives.
    app().library.thumbs.put(other, nullptr);
    app().note.dirty = true;
    ASSERT_TRUE(app().saveDocument(false));
    EXPECT_FALSE(app().library.thumbs.contains(app().note.path));
    EXPECT_TRUE(app().library.thumbs.contains(other));
}

TEST_F(Save, ANoteOfAnotherFolderIsListedInTheShownFolderUntilTheNextScan) {
    const std::string other = app().library.root + "/A";
    fs::create_directories(other);
    app().library.folder = "B";
    // Nothing has created folder B yet. This scan makes it, so that the note below can be written
    // there.
    app().scanLibrary();
    writeNote(currentFolder(app()) + "/LATER.dulk", NoteSpec{.modifiedAt = 4000000000u});
    app().scanLibrary();
    // A note opened with a path keeps it: the save writes into folder A instead of naming a file
    // in the shown folder B.
    openChanged(app(), testsupport::minimalNote(), other + "/NOTE.dulk");
    ASSERT_TRUE(app().saveDocument(false));
    ASSERT_EQ(app().library.items.size(), 2u);
    // LATER.dulk is dated far ahead and stays first, so the saved note is put in second place and
    // selected, although its file is not in folder B. The next scan lists what B really holds and
    // drops it.
    EXPECT_EQ(app().library.items[1].path, other + "/NOTE.dulk");
    EXPECT_EQ(app().library.selection, 1u);
    EXPECT_FALSE(app().note.dirty);
    app().scanLibrary();
    EXPECT_EQ(app().library.items.size(), 1u);
}

TEST_F(Save, AutosaveWritesMoreThan1500MsAfterTheLastChange) {
    library_test::settle(harness);
    openChanged(app(), testsupport::minimalNote());
    // The limit is exclusive: after exactly 1500 ms the frame leaves the note dirty, and one
    // millisecond more starts the save.
    harness.advance(1500);
    harness.frame();
    EXPECT_TRUE(app().note.dirty);
    harness.advance(1);
    harness.frame();
    app().waitForSave();  // the autosave writes on a worker
    EXPECT_FALSE(app().note.dirty);
    EXPECT_TRUE(fs::exists(app().note.path));
}

TEST_F(Save, AFailedAutosaveWaitsAnother1500MsBeforeTrying) {
    library_test::settle(harness);
    dulk::Document note = testsupport::minimalNote();
    note.frames.clear();
    openChanged(app(), note);
    harness.advance(1501);
    harness.frame();
    // The message is there right after the frame, with no wait: a note without frames is refused
    // before a worker is involved. AFailedWorkerSaveKeepsTheChangesAndTriesAgainLater covers a
    // failure on the worker itself.
    EXPECT_EQ(app().toast.text.rfind("Save failed: ", 0), 0u);
    // A second failure would show its message anew and move this end time, so an unchanged value
    // proves that no attempt was made in between.
    const std::uint32_t firstToast = app().toast.untilTicks;
    EXPECT_EQ(app().note.changedTicks, app().now());
    harness.advance(1000);
    harness.frame();
    EXPECT_EQ(app().toast.untilTicks, firstToast);  // no second attempt yet
    // Makes the note valid without touching the time of the last change. The wait still runs from
    // the failed attempt: 1000 + 501 = 1501 ms, just over the limit.
    app().note.document.frames.emplace_back();
    harness.advance(501);
    harness.frame();
    app().waitForSave();
    EXPECT_FALSE(app().note.dirty);
    EXPECT_TRUE(fs::exists(app().note.path));
}

// Sets pixel x of row 0 on the current layer as an edit does, and marks the note changed.
void paint(App& app, std::size_t x, std::uint8_t ink) {
    // Writes to the layer the editor is on, while savedPixel reads frame 0, layer 0. The two agree
    // only as long as a test leaves the editor there; x must stay below 640 to fall in row 0.
    auto context = app.editContext();
    (*editor::currentLayer(context))[x] = ink;
    app.markDirty();
}

// Loads the whole file again on each call, so it shows what is on disk at that moment and not what
// the open note holds.
std::uint8_t savedPixel(const App& app, std::size_t x) { return load(app, app.note.path).frames[0].layers[0][x]; }

TEST_F(Save, TheAutosaveWritesOnAWorkerAndAChangeMadeMeanwhileStaysDirty) {
    library_test::settle(harness);
    openChanged(app(), testsupport::minimalNote());
    // This first save puts a file on disk with pixels 10 and 11 still empty, so the values read
    // later can be told apart: 5 came with the worker's snapshot, 0 means the edit was not in it.
    ASSERT_TRUE(app().saveDocument(false));
    paint(app(), 10, 5);
    harness.advance(1501);
    harness.frame();
    ASSERT_TRUE(app().library.saving.job);  // the frame only started it
    paint(app(), 11, 6);                    // an edit while it writes
    app().waitForSave();
    // Finishing a save may clear the dirty flag only if nothing changed since the snapshot. Were
    // it cleared here, pixel 11 would stay in memory and no later autosave would write it.
    EXPECT_TRUE(app().note.dirty);
    EXPECT_EQ(savedPixel(app(), 10), 5);
    EXPECT_EQ(savedPixel(app(), 11), 0);  // the snapshot was taken before this edit
    EXPECT_EQ(app().note.document.frames[0].layers[0][11], 6);

    harness.advance(1501);
    harness.frame();
    app().waitForSave();
    EXPECT_FALSE(app().note.dirty);
    EXPECT_EQ(savedPixel(app(), 11), 6);
}

TEST_F(Save, QuittingWaitsForTheSaveInFlight) {
    library_test::settle(harness);
    dulk::Document note = testsupport::minimalNote();
    // Forty frames with a patterned layer give the worker a long write, so that shutdown meets a
    // job that was started and not yet collected.
    note.frames.resize(40);
    for (auto& frame : note.frames)
        for (std::size_t i = 0; i < dulk::kLayerSize; i += 3) frame.layers[1][i] = static_cast<std::uint8_t>(i);
    openChanged(app(), note);
    harness.advance(1501);
    harness.frame();
    ASSERT_TRUE(app().library.saving.job);
    // Taken before shutdown, as the file is read back afterwards by this path.
    const std::string path = app().note.path;
    app().shutdown();
    EXPECT_FALSE(app().library.saving.job);
    EXPECT_FALSE(app().note.dirty);
    EXPECT_EQ(load(app(), path).frames.size(), 40u);
    // The writer works in a file with ".tmp-" in its name beside the note. One left here would
    // mean that shutdown cut the write short.
    for (const auto& entry : fs::directory_iterator(currentFolder(app())))
        EXPECT_EQ(entry.path().string().find(".tmp-"), std::string::npos) << entry.path();
}

TEST_F(Save, AFailedWorkerSaveKeepsTheChangesAndTriesAgainLater) {
    library_test::settle(harness);
    // This folder is not created yet. The note itself is valid, so the frame hands it to the
    // worker, which then fails to create its temporary file.
    const std::string folder = app().library.root + "/Gone";
    openChanged(app(), testsupport::minimalNote(), folder + "/NOTE.dulk");
    harness.advance(1501);
    harness.frame();
    app().waitForSave();
    EXPECT_EQ(app().toast.text, "Save failed: could not create temporary save file");
    EXPECT_TRUE(app().note.dirty);
    // The failure restarts the wait at the current time. After the folder is made, 1000 ms is too
    // early and 1501 ms is enough, and the retry goes to the same path.
    EXPECT_EQ(app().note.changedTicks, app().now());
    fs::create_directories(folder);
    harness.advance(1000);
    harness.frame();
    app().waitForSave();
    EXPECT_TRUE(app().note.dirty);  // not before 1.5 s
    harness.advance(501);
    harness.frame();
    app().waitForSave();
    EXPECT_FALSE(app().note.dirty);
    EXPECT_EQ(load(app(), folder + "/NOTE.dulk").metadata.title, "Test note");
}

// The save puts its own entry in place instead of reading the folder again, and tells the scan cache,
// so that the next scan does not read the note either.
// Notes written before this run began: past the scan's window for files still being written.
void age(const std::string& path) {
    // Access time first, modification time second. 1700000000 seconds is in November 2023, well
    // before any run of this test.
    const timespec old[2] = {{1700000000, 0}, {1700000000, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), old, 0);
}

TEST_F(Save, ASaveUpdatesItsEntryAloneWithoutScanningTheFolder) {
    writeNote(currentFolder(app()) + "/A000000000000001.dulk", NoteSpec{.noteId = "A000000000000001"});
    age(currentFolder(app()) + "/A000000000000001.dulk");
    // Reads A and puts it in the scan cache, which the count at the end relies on.
    app().scanLibrary();
    openChanged(app(), testsupport::minimalNote());
    ASSERT_TRUE(app().saveDocument(false));
    ASSERT_EQ(app().library.items.size(), 2u);
    writeNote(currentFolder(app()) + "/B000000000000002.dulk", NoteSpec{.noteId = "B000000000000002"});
    age(currentFolder(app()) + "/B000000000000002.dulk");
    app().note.document.metadata.title = "Renamed";
    app().note.document.metadata.description = "Now with words";
    app().markDirty();
    ASSERT_TRUE(app().saveDocument(false));
    ASSERT_EQ(app().library.items.size(), 2u);  // the new file is not seen until a scan
    const Item& saved = app().library.items[app().library.selection];
    EXPECT_EQ(saved.path, app().note.path);
    EXPECT_EQ(saved.title, "Renamed");
    EXPECT_EQ(saved.description, "Now with words");
    EXPECT_EQ(saved.modifiedAt, app().note.document.metadata.modifiedAt);

    // Three files, one read: A is known from the first scan and the saved note from the save
    // itself, which leaves B. The saved file is only moments old, yet it is not read again,
    // because the save gave the cache its entry.
    library::ScanCounts counts;
    const std::vector<Item> scanned = library::scanFolder(currentFolder(app()), app().user.identity.fileKey, "Untitled",
                                                          app().library.scanCache, &counts);
    EXPECT_EQ(scanned.size(), 3u);
    EXPECT_EQ(counts.read, 1u);  // only the file the save did not write
    const Item& rescanned = scanned[library::findEntry(scanned, app().note.path)];
    EXPECT_EQ(rescanned.title, "Renamed");
    EXPECT_EQ(rescanned.modifiedAt, saved.modifiedAt);
}

TEST_F(Save, TheSavedNotesThumbnailIsMadeFromWhatWasWrittenWithoutReadingItBack) {
    dulk::Document note = testsupport::minimalNote();
    note.frames.resize(3);
    note.metadata.coverFrame = 1;
    // A partly transparent colour makes the result depend on how the layers are blended, so a
    // cover that ignored alpha would not match.
    note.palette[7].a = 120;
    for (std::size_t i = 0; i < dulk::kLayerSize; ++i) {
        // The colour index is the row number modulo 40, so row 45 gets 5. The left 300 columns of
        // layer 0 get the half-transparent colour 7, which gives areas with and without overlap.
        note.frames[1].layers[3][i] = static_cast<std::uint8_t>(i / 640 % 40);
        if (i % 640 < 300) note.frames[1].layers[0][i] = 7;
    }
    openChanged(app(), note);
    ASSERT_TRUE(app().saveDocument(false));
    std::vector<std::uint8_t> expected(dulk::kFrameRgbaBytes);
    // The reference picture goes the long way, through the file and a full load. The save must
    // have produced the same bytes from the note in memory.
    ASSERT_TRUE(library::thumbnailPixels(load(app(), app().note.path), expected.data()));
    EXPECT_EQ(app().library.savedCover, expected);

    // With the note closed its card shows the thumbnail, here made without the file.
    const Item entry = app().library.items[app().library.selection];
    // Three bytes are no note, so from here on the file cannot supply a picture. Any texture must
    // come from the cover kept by the save.
    testsupport::writeFileBytes(entry.path, {1, 2, 3});
    app().note.open = false;
    EXPECT_NE(app().thumbTexture(entry), nullptr);
    // The kept cover is used once: making the texture empties it, and the memory is not held any
    // longer.
    EXPECT_TRUE(app().library.savedCover.empty());
}

}  // namespace
