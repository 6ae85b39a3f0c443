/*
 * Tests the library's folder functions on real files in temporary folders: restoring backups,
 * scanning for notes, and listing sounds and subfolders. A scan takes a ScanCache that lives
 * across calls and fills ScanCounts with how many files it read, reused or removed, which lets a
 * test tell a cached answer from a fresh read with the same result. Expected lists are mostly
 * built by loading the same files in full and sorting the entries with sortLibrary. Files have to
 * be aged before a scan if the cache is meant to remember them, since a file written just now is
 * read again.
 */
#include "library/scan.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

#include <filesystem>
#include <fstream>

#include "library/entries.h"
#include "library/library_fixtures.h"
#include "note/sibling_file.h"
#include "support/body_builder.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace {

using library_test::NoteSpec;
using library_test::writeNote;
namespace fs = std::filesystem;

// One fixed key for all tests here: the notes made by writeNote load under it, and hand-built
// bodies are signed with it.
const dulk::FileKey kKey = testsupport::fixedIdentity(1).fileKey;

// Sets a file's modification time to the given number of seconds ago, as for a library made earlier.
void age(const std::string& path, int seconds = 3600) {
    // Shifts the time relative to the file's own, so files keep their order in time. An hour is
    // enough to take a file out of the window in which the scan will not remember it.
    fs::last_write_time(path, fs::last_write_time(path) - std::chrono::seconds(seconds));
}

// Keeps the order of the list, so comparing the result checks the sorting as well as which notes
// are there.
std::vector<std::string> paths(const std::vector<Item>& items) {
    std::vector<std::string> out;
    for (const Item& item : items) out.push_back(item.path);
    return out;
}

TEST(RecoverBackups, RestoresAMissingNoteAndReportsItsPath) {
    testsupport::TempFolder folder;
    writeNote(folder.file("ABC.dulk.bak-7"), NoteSpec{});
    std::vector<std::string> logged;
    library::recoverBackups(folder.path().string(), [&](const std::string& p) { logged.push_back(p); });
    // The backup's name is gone: it became the note and was not copied. The callback gets the path
    // of the restored note, not that of the backup.
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"ABC.dulk"}));
    EXPECT_EQ(logged, (std::vector<std::string>{folder.path().string() + "/ABC.dulk"}));
}

TEST(RecoverBackups, LeavesTheBackupAloneWhenTheNoteExists) {
    testsupport::TempFolder folder;
    writeNote(folder.file("ABC.dulk.bak-7"), NoteSpec{.title = "old"});
    writeNote(folder.file("ABC.dulk"), NoteSpec{.title = "new"});
    std::vector<std::string> logged;
    library::recoverBackups(folder.path().string(), [&](const std::string& p) { logged.push_back(p); });
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"ABC.dulk", "ABC.dulk.bak-7"}));
    EXPECT_TRUE(logged.empty());
    // The scan passes over the backup as well, so the note is listed once and with its newer
    // title.
    library::ScanCache cache;
    const std::vector<Item> items = library::scanFolder(folder.path().string(), kKey, "d", cache);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].title, "new");
}

TEST(ScanFolder, ListsOnlyNoteFilesThatLoadInTheLibraryOrder) {
    testsupport::TempFolder folder;
    writeNote(folder.file("old.dulk"), NoteSpec{.title = "old", .modifiedAt = 1700000100});
    writeNote(folder.file("new.dulk"), NoteSpec{.title = "new", .modifiedAt = 1700000200});
    writeNote(folder.file("twin-b.dulk"), NoteSpec{.title = "b", .modifiedAt = 1700000150});
    writeNote(folder.file("twin-a.dulk"), NoteSpec{.title = "a", .modifiedAt = 1700000150});
    // Three notes share the modification time 1700000150. This one goes first through its creation
    // time; the twins, alike in both times, follow as a before b although b was written first.
    writeNote(folder.file("younger.dulk"), NoteSpec{.modifiedAt = 1700000150, .createdAt = 1700000001});
    // A name that is nothing but the ending still counts as a note file. Its early date puts it
    // last.
    writeNote(folder.file(".dulk"), NoteSpec{.title = "dot", .modifiedAt = 1600000000, .createdAt = 1600000000});
    // From here on come entries that must not be listed: an ending in capitals, a temporary save
    // file and a text file, all with good note contents, then bytes that do not load and a folder
    // named like a note.
    writeNote(folder.file("A.DULK"), NoteSpec{});
    writeNote(folder.file("A.dulk.tmp-1-2"), NoteSpec{});
    writeNote(folder.file("notes.txt"), NoteSpec{});
    ASSERT_TRUE(testsupport::writeFileBytes(folder.file("damaged.dulk"), {1, 2, 3, 4}));
    fs::create_directory(folder.file("dir.dulk"));

    library::ScanCache cache;
    const std::string root = folder.path().string();
    const std::vector<Item> items = library::scanFolder(root, kKey, "d", cache);
    EXPECT_EQ(paths(items), (std::vector<std::string>{root + "/new.dulk", root + "/younger.dulk",
                                                      root + "/twin-a.dulk", root + "/twin-b.dulk",
                                                      root + "/old.dulk", root + "/.dulk"}));
    // Nothing else was touched; the lone temporary save file nobody holds is gone.
    EXPECT_EQ(folder.entries().size(), 10u);
    // Eleven entries were made and ten are left. Being unlisted is no reason to delete: the
    // damaged note and the oddly named ones stay.
    EXPECT_FALSE(fs::exists(folder.file("A.dulk.tmp-1-2")));
}

TEST(ScanFolder, UntitledNotesTakeTheDefaultTitleOfEachScan) {
    testsupport::TempFolder folder;
    writeNote(folder.file("u.dulk"), NoteSpec{.title = ""});
    // Without this the second scan would read the file again, and the reuse checked below would
    // not happen.
    age(folder.file("u.dulk"));
    library::ScanCache cache;
    EXPECT_EQ(library::scanFolder(folder.path().string(), kKey, "Tamberlino by Ada", cache)[0].title,
              "Tamberlino by Ada");
    library::ScanCounts counts;
    // The cache must hold the note as untitled and not with the title shown. Had the first scan
    // stored "Tamberlino by Ada", this reused entry would show the old name.
    EXPECT_EQ(library::scanFolder(folder.path().string(), kKey, "Tamberlino by Bo", cache, &counts)[0].title,
              "Tamberlino by Bo");
    EXPECT_EQ(counts.reused, 1u);
}

// The scan keeps no pixels, yet lists exactly the notes full reads accept, with the entries full reads
// give; a note whose layer stream is damaged behind a valid layer CRC, body CRC and signature is left out.
TEST(ScanFolder, EntriesEqualThoseOfFullReadsAndADamagedLayerStreamIsLeftOut) {
    testsupport::TempFolder folder;
    writeNote(folder.file("a.dulk"), NoteSpec{.title = "a", .modifiedAt = 1700000100, .frames = 3});
    writeNote(folder.file("b.dulk"), NoteSpec{.title = "", .modifiedAt = 1700000200, .locked = true, .seed = 2});
    writeNote(folder.file("c.dulk"), NoteSpec{.title = "c", .allowSpinoffs = false, .frames = 2});
    testsupport::BodySpec damaged;
    damaged.frameCount = 2;
    damaged.coverFrame = 0;
    testsupport::Bytes over = testsupport::transparentPacked();
    // A complete layer followed by two more bytes. The checksums and the signature are computed
    // over this content and agree with it, so the fault shows only when the stream itself is
    // followed to its end.
    over.insert(over.end(), {0x80, 0x00});
    for (int i = 0; i < 8; ++i) {
        // Two frames of four layers need eight records. The seventh is the bad one, so a check
        // that stopped after the first frame would miss it.
        damaged.layerRecords.push_back(testsupport::layerRecord(i == 6 ? over : testsupport::transparentPacked()));
    }
    ASSERT_TRUE(testsupport::writeFileBytes(folder.file("damaged.dulk"),
                                            testsupport::legacySigned(testsupport::buildBody(damaged), kKey)));
    // The same note without the hand-made records. That it loads shows that the other settings of
    // the damaged note are not what gets it refused.
    testsupport::BodySpec intact = damaged;
    intact.layerRecords.clear();
    ASSERT_TRUE(testsupport::writeFileBytes(folder.file("intact.dulk"),
                                            testsupport::legacySigned(testsupport::buildBody(intact), kKey)));

    std::vector<Item> expected;
    for (const char* name : {"a.dulk", "b.dulk", "c.dulk", "intact.dulk"}) {
        dulk::Document note;
        std::string error;
        ASSERT_TRUE(dulk::loadSignedFile(folder.file(name), note, kKey, error)) << name << ": " << error;
        // Uses the same default title "d" as the scan below, as b.dulk has no title and would
        // differ otherwise.
        expected.push_back(library::entryFromNote(note, folder.file(name), "d"));
    }
    library::sortLibrary(expected);
    dulk::Document refused;
    std::string error;
    // The full read refuses the note too, so leaving it out of the scan is agreement between the
    // two and not a stricter rule of the scan.
    EXPECT_FALSE(dulk::loadSignedFile(folder.file("damaged.dulk"), refused, kKey, error));
    library::ScanCache cache;
    EXPECT_EQ(library::scanFolder(folder.path().string(), kKey, "d", cache), expected);
}

// Notes are read on several threads: a folder of many, some damaged, lists each good one once with
// the entry a full read gives, and remembers exactly those.
TEST(ScanFolder, AFolderOfManyNotesListsEachGoodOneOnce) {
    testsupport::TempFolder folder;
    std::vector<Item> expected;
    for (int n = 0; n < 40; ++n) {
        const std::string path = folder.file("n" + std::to_string(n) + ".dulk");
        // Times repeat every seven notes, so many entries tie on the date. The list must still
        // come out in one fixed order, whichever thread finishes first.
        writeNote(path, NoteSpec{.title = "note " + std::to_string(n),
                                 .modifiedAt = 1700000000 + static_cast<std::uint64_t>(n % 7),
                                 .frames = static_cast<std::size_t>(1 + n % 3),
                                 .seed = static_cast<std::uint8_t>(1 + n % 5)});
        // Picks n = 3, 8, 13 and so on up to 38: eight of the forty notes are damaged and 32 stay
        // good.
        if (n % 5 == 3) {
            // A flipped byte in the middle of the file: the signature no longer holds.
            std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
            const auto middle = static_cast<std::streamoff>(std::filesystem::file_size(path) / 2);
            file.seekg(middle);
            const int byte = file.get();
            // Reading the byte moved the position on by one, and a file stream also needs a seek
            // between reading and writing. XOR with 0xFF flips all eight bits, so the byte is sure
            // to change.
            file.seekp(middle);
            file.put(static_cast<char>(byte ^ 0xFF));
            file.close();
            // Damaged files are aged too. Their absence from the cache then comes from the failed
            // load and not from being fresh.
            age(path);
            continue;
        }
        age(path);  // older than the window in which a fresh write is read again
        dulk::Document note;
        std::string error;
        ASSERT_TRUE(dulk::loadSignedFile(path, note, kKey, error)) << error;
        expected.push_back(library::entryFromNote(note, path, "d"));
    }
    library::sortLibrary(expected);
    library::ScanCache cache;
    library::ScanCounts counts;
    EXPECT_EQ(library::scanFolder(folder.path().string(), kKey, "d", cache, &counts), expected);
    // A failed read counts as a read, hence 40, while the cache keeps just the 32 good notes. A
    // damaged file is thus tried again by the next scan.
    EXPECT_EQ(counts.read, 40u);
    EXPECT_EQ(cache.size(), expected.size());
}

// A save killed half-way (a child process here) leaves its temporary file beside the note.
void killSaveHalfWay(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    // The child dies by SIGKILL, which cannot be caught, so no destructor runs to remove its
    // temporary file. What the process held ends with it, which marks the file as abandoned.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dulk::SiblingFile file;
        // Half the bytes are written before the signal. If creating or writing fails, _exit ends
        // the child without running the test program's exit handlers, and the parent sees an
        // ordinary exit instead of the signal.
        if (file.create(path) && file.write(bytes.data(), bytes.size() / 2)) raise(SIGKILL);
        _exit(1);
    }
    int status = 0;
    // Waiting makes sure that the child is gone before the caller scans. An assertion that fails
    // here leaves only this helper, so the caller's count of folder entries is what stops the
    // test.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

TEST(ScanFolder, RemovesTheTemporaryFilesOfKilledSavesAndKeepsEveryNote) {
    testsupport::TempFolder folder;
    const std::string root = folder.path().string();
    const std::vector<std::string> notes = {"A.dulk", "B.dulk", "C.dulk"};
    for (const std::string& name : notes) writeNote(folder.file(name), NoteSpec{.title = "saved " + name});
    // A separate folder, so that the note "lost" is not itself in the scanned one. Its bytes are a
    // good note: were a killed save taken for a note, that title would turn up.
    testsupport::TempFolder elsewhere;
    writeNote(elsewhere.file("lost.dulk"), NoteSpec{.title = "lost"});
    const std::vector<std::uint8_t> lost = testsupport::readFileBytes(elsewhere.file("lost.dulk"));
    // Two killed saves for each of three notes leave six files, as every save picks a new
    // temporary name.
    for (int kill = 0; kill < 2; ++kill) {
        for (const std::string& name : notes) killSaveHalfWay(folder.file(name), lost);
    }
    // Names that only look alike are not ours to remove.
    const std::vector<std::string> strangers = {"A.dulk.tmp-1", "A.dulk.tmp-1-2x", "notes.txt.tmp-1-2",
                                                "A.DULK.tmp-1-2"};
    for (const std::string& name : strangers) ASSERT_TRUE(testsupport::writeFileBytes(folder.file(name), {1}));
    // A save in flight holds its own temporary file.
    dulk::SiblingFile running;
    // Stays open in this process throughout the scan. Its name has the same form as those of the
    // killed saves, so being held is what must protect it.
    ASSERT_TRUE(running.create(folder.file("B.dulk")));
    ASSERT_TRUE(running.write("x", 1));
    // 3 notes + 6 leftovers + 4 strangers + 1 running save = 14. This confirms the starting point,
    // so the removals counted below mean something.
    ASSERT_EQ(folder.entries().size(), notes.size() + 6 + strangers.size() + 1);

    library::ScanCache cache;
    library::ScanCounts counts;
    const std::vector<Item> items = library::scanFolder(root, kKey, "d", cache, &counts);
    EXPECT_EQ(counts.removed, 6u);
    ASSERT_EQ(items.size(), notes.size());
    for (const Item& item : items) EXPECT_EQ(item.title, "saved " + item.path.substr(root.size() + 1));
    std::vector<std::string> expected = notes;
    expected.insert(expected.end(), strangers.begin(), strangers.end());
    expected.push_back(running.temporaryPath().substr(root.size() + 1));
    // The folder's entries come back sorted, so the expected names, gathered in three groups, have
    // to be sorted before the comparison.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folder.entries(), expected);
    // Removes the temporary file of the save that was never finished, now that the scan is shown
    // to have left it in place.
    running.discard();
}

TEST(ScanFolder, AMissingFolderListsNothing) {
    library::ScanCache cache;
    // A missing folder is an empty list and not an error, so callers need no check beforehand.
    EXPECT_TRUE(library::scanFolder("/nonexistent/library/folder", kKey, "d", cache).empty());
}

TEST(ScanCache, ARescanReadsOnlyChangedFilesAndGivesTheSameEntries) {
    testsupport::TempFolder folder;
    const std::string root = folder.path().string();
    for (int i = 0; i < 5; ++i) {
        writeNote(folder.file("n" + std::to_string(i) + ".dulk"),
                  NoteSpec{.title = "n" + std::to_string(i), .modifiedAt = 1700000000u + static_cast<unsigned>(i)});
        // All five are aged, so the first scan remembers them and the second has something to
        // reuse.
        age(folder.file("n" + std::to_string(i) + ".dulk"));
    }
    library::ScanCache cache;
    library::ScanCounts cold;
    const std::vector<Item> first = library::scanFolder(root, kKey, "d", cache, &cold);
    EXPECT_EQ(cold.read, 5u);
    EXPECT_EQ(cold.reused, 0u);

    // A save replaces n2 through a rename; n4 goes away; a new note arrives; a file is damaged in place.
    writeNote(folder.file("n2.dulk"), NoteSpec{.title = "n2 edited", .modifiedAt = 1800000000});
    fs::remove(folder.file("n4.dulk"));
    writeNote(folder.file("n5.dulk"), NoteSpec{.title = "n5", .modifiedAt = 1700000005});
    {
        // Opening for both reading and writing keeps the contents. One byte is replaced, so the
        // size stays the same and the time of change has to give the damage away.
        std::fstream damage(folder.file("n0.dulk"), std::ios::in | std::ios::out | std::ios::binary);
        damage.seekp(40);
        damage.put('\x7F');
    }
    library::ScanCounts warm;
    const std::vector<Item> second = library::scanFolder(root, kKey, "d", cache, &warm);
    // Of the five files now present, n1 and n3 are untouched. The entry for n4, which is gone,
    // must be neither counted nor listed.
    EXPECT_EQ(warm.reused, 2u);  // n1 and n3
    EXPECT_EQ(warm.read, 3u);    // n0, n2, n5

    library::ScanCache fresh;
    // A scan with an empty cache reads everything, so equal lists show that reuse did not change
    // the answer. n0 is missing from both, as its damage keeps it from loading.
    EXPECT_EQ(second, library::scanFolder(root, kKey, "d", fresh));
    EXPECT_EQ(paths(second), (std::vector<std::string>{root + "/n2.dulk", root + "/n5.dulk", root + "/n3.dulk",
                                                       root + "/n1.dulk"}));
}

TEST(ScanCache, ANoteChangedJustNowIsReadAgainEvenWithAnUnchangedStamp) {
    testsupport::TempFolder folder;
    writeNote(folder.file("n.dulk"), NoteSpec{.title = "first"});
    library::ScanCache cache;
    library::scanFolder(folder.path().string(), kKey, "d", cache);
    // The entry is listed but not remembered: another write within the same clock step could leave
    // the stamp as it is, and a cached entry would then hide the change.
    EXPECT_EQ(cache.size(), 0u);
    library::ScanCounts counts;
    library::scanFolder(folder.path().string(), kKey, "d", cache, &counts);
    EXPECT_EQ(counts.read, 1u);
}

TEST(ImportSounds, ListsTheTwoSpellingsSorted) {
    testsupport::TempFolder folder;
    for (const char* name : {"b.wav", "a.WAV", "c.Wav", "d.mp3"}) {
        ASSERT_TRUE(testsupport::writeFileBytes(folder.file(name), {0}));
    }
    // The ending must be all small or all capital letters: "c.Wav" mixes them and is left out, as
    // is the mp3 file.
    EXPECT_EQ(library::listImportSounds(folder.path().string()), (std::vector<std::string>{"a.WAV", "b.wav"}));
    EXPECT_TRUE(library::listImportSounds("/nonexistent/import").empty());
}

TEST(ListFolders, ShowsVisibleDirectoriesInByteOrder) {
    testsupport::TempFolder folder;
    for (const char* name : {"b", "A", ".hidden", "Tamberlinos"}) fs::create_directory(folder.file(name));
    ASSERT_TRUE(testsupport::writeFileBytes(folder.file("file"), {0}));
    // Byte order puts capitals before small letters, so "Tamberlinos" comes ahead of "b". The name
    // with a leading dot and the plain file are left out.
    EXPECT_EQ(library::listFolders(folder.path().string()), (std::vector<std::string>{"A", "Tamberlinos", "b"}));
    EXPECT_TRUE(library::listFolders("/nonexistent/root").empty());
}

}  // namespace
