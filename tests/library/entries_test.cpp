/*
 * Tests the library's helper functions on plain values, without starting the app. They decide
 * which file names count, how entries are ordered, selected and titled, and how names for exports,
 * folders and first saves are made. Two suites run one test body over a table of cases, the others
 * call a function directly. entryFromNote and shownEntry complement each other: the first builds a
 * list entry from a note, the second lays the open note's metadata over such an entry.
 */
#include "library/entries.h"

#include <gtest/gtest.h>

#include <set>

#include "note/ids.h"
#include "support/note_builders.h"

namespace {

using library::isNoteFileName;

struct NameCase {
    const char* name;
    bool note;
};

class NoteFileNames : public testing::TestWithParam<NameCase> {};

TEST_P(NoteFileNames, OnlyTheExactLowerCaseExtensionCounts) {
    EXPECT_EQ(isNoteFileName(GetParam().name), GetParam().note) << GetParam().name;
}

// Just the ending matters: ".dulk" with nothing before it counts, "dulk" without the dot does not.
// Temporary and backup files contain the extension but end differently, so they stay out of the
// list.
INSTANTIATE_TEST_SUITE_P(Names, NoteFileNames,
                         testing::Values(NameCase{"A1B2C3D4E5F60718.dulk", true}, NameCase{"anything.dulk", true},
                                         NameCase{".dulk", true}, NameCase{"A.DULK", false},
                                         NameCase{"A.Dulk", false}, NameCase{"A.dulk.tmp-1-2", false},
                                         NameCase{"A.dulk.bak-7", false}, NameCase{"notes.txt", false},
                                         NameCase{"dulk", false}, NameCase{"", false}));

TEST(BackupNames, NameTheNoteUpToTheFirstExtension) {
    EXPECT_EQ(library::backupTargetName("ABC.dulk.bak-7"), "ABC.dulk");
    // A backup of a backup still leads to the note itself: the name is cut after the first
    // ".dulk", not the last.
    EXPECT_EQ(library::backupTargetName("ABC.dulk.bak-1.dulk.bak-2"), "ABC.dulk");
    EXPECT_EQ(library::backupTargetName(".dulk.bak-"), ".dulk");
    // An empty result means the name is not a backup's. Here the ".bak-" part is absent, below the
    // extension has the wrong case.
    EXPECT_EQ(library::backupTargetName("ABC.dulk"), "");
    EXPECT_EQ(library::backupTargetName("ABC.DULK.bak-7"), "");
}

// All lower case and all upper case are accepted, mixed case is not, and the dot is required.
TEST(ImportSoundNames, TakeOnlyTheTwoSpellings) {
    EXPECT_TRUE(library::isImportSoundName("b.wav"));
    EXPECT_TRUE(library::isImportSoundName("a.WAV"));
    EXPECT_TRUE(library::isImportSoundName(".wav"));
    EXPECT_FALSE(library::isImportSoundName("c.Wav"));
    EXPECT_FALSE(library::isImportSoundName("d.mp3"));
    EXPECT_FALSE(library::isImportSoundName("wav"));
}

// Sets the three fields the order depends on and leaves the others at their defaults.
Item entry(std::uint64_t modified, std::uint64_t created, const std::string& path) {
    Item item;
    item.modifiedAt = modified;
    item.createdAt = created;
    item.path = path;
    return item;
}

TEST(LibraryOrder, NewestEditThenNewestCreationThenPath) {
    // The largest time comes first, then 9. Of the four entries edited at 5, the one created at 3
    // leads, and the three that tie on both times follow by path: "/a", "/ab", "/b". UINT64_MAX
    // would sort last if the times were compared as signed numbers.
    std::vector<Item> items = {entry(5, 1, "/b"),  entry(9, 1, "/z"), entry(5, 3, "/c"),
                               entry(5, 1, "/a"),  entry(5, 1, "/ab"), entry(UINT64_MAX, 0, "/max")};
    library::sortLibrary(items);
    std::vector<std::string> paths;
    for (const Item& item : items) paths.push_back(item.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"/max", "/z", "/c", "/a", "/ab", "/b"}));
}

// One row: the list size and the selection before the call, then the selection and page expected
// after it.
struct ClampCase {
    std::size_t count;
    std::uint64_t selection;
    std::uint64_t selectionAfter;
    std::int32_t pageAfter;
};

class SelectionClamp : public testing::TestWithParam<ClampCase> {};

TEST_P(SelectionClamp, KeepsTheSelectionInsideAndShowsItsPage) {
    std::uint64_t selection = GetParam().selection;
    // No case expects page 5, so a page left unwritten would be noticed.
    std::int32_t page = 5;
    library::clampSelection(GetParam().count, selection, page);
    EXPECT_EQ(selection, GetParam().selectionAfter);
    EXPECT_EQ(page, GetParam().pageAfter);
}

// A page holds six entries: selection 7 is on page 7 / 6 = 1 and 12 on page 2. A selection past
// the end becomes the last entry, so 9 of 4 gives 3 and 6 of 6 gives 5, still on page 0. An empty
// list gives 0 for both.
INSTANTIATE_TEST_SUITE_P(Cases, SelectionClamp,
                         testing::Values(ClampCase{4, 9, 3, 0}, ClampCase{0, 9, 0, 0}, ClampCase{13, 7, 7, 1},
                                         ClampCase{13, 12, 12, 2}, ClampCase{6, 6, 5, 0}));

TEST(DefaultTitle, UsesTheNoteWordAndTheName) {
    EXPECT_EQ(library::defaultTamberlinoTitle("Ada", "Tamberlino"), "Tamberlino by Ada");
    // An empty name is replaced, so the title does not end in a bare "by".
    EXPECT_EQ(library::defaultTamberlinoTitle("", "Tamberlino"), "Tamberlino by Tamberlino User");
    EXPECT_EQ(library::defaultTamberlinoTitle("Bo", "Flip"), "Flip by Bo");
}

TEST(ShownEntry, TheOpenNoteShowsItsOwnValuesTheEntryFallsBack) {
    Item entry;
    entry.authorName = "Ada";
    entry.description = "listed";
    entry.noteId = "00000000000000E1";
    entry.modifiedAt = 5;
    // A null pointer means there is no open note to show in place of the entry, so the listed
    // values stand.
    const Item listed = library::shownEntry(entry, nullptr);
    EXPECT_EQ(listed.originalAuthorName, "Ada");  // an empty original author falls back
    EXPECT_EQ(listed.description, "listed");
    EXPECT_EQ(listed.noteId, "00000000000000E1");
    EXPECT_EQ(listed.modifiedAt, 5u);

    // The open note's metadata wins even where it is empty; the title is the exception and falls
    // back to the listed one. The original author's name is left unset here to show this.
    dulk::Metadata open;
    open.authorName = "Bo";
    open.description = "edited";
    open.locked = true;
    open.allowSpinoffs = false;
    open.modifiedAt = 9;
    open.title = "Renamed, not saved";
    entry.title = "Listed";
    const Item edited = library::shownEntry(entry, &open);
    EXPECT_EQ(edited.title, "Renamed, not saved");
    EXPECT_EQ(edited.authorName, "Bo");
    EXPECT_EQ(edited.originalAuthorName, "");  // no fallback for the open note
    EXPECT_EQ(edited.description, "edited");
    EXPECT_TRUE(edited.locked);
    EXPECT_FALSE(edited.allowSpinoffs);
    EXPECT_EQ(edited.modifiedAt, 9u);

    // A cleared description shows cleared, and an untitled note keeps the listed (default) title.
    open.description.clear();
    open.title.clear();
    EXPECT_EQ(library::shownEntry(entry, &open).description, "");
    EXPECT_EQ(library::shownEntry(entry, &open).title, "Listed");
}

TEST(EntryFromNote, CopiesTheListedFieldsAndTheAuthorFingerprint) {
    dulk::Document note = testsupport::minimalNote();
    const dulk::SigningIdentity author = testsupport::fixedIdentity(3);
    testsupport::stampCreator(note, author, "Ada");
    note.metadata.originalAuthorName = "Orig";
    note.metadata.originalAuthorId = "1111222233334444";
    note.metadata.description = "about";
    note.metadata.rootId = "9999888877776666";
    note.metadata.modifiedAt = note.metadata.createdAt + 10;
    note.metadata.locked = true;
    note.metadata.allowSpinoffs = false;
    // The last argument is the default title. It must not appear, because this note has a title of
    // its own.
    const Item item = library::entryFromNote(note, "/lib/x.dulk", "unused");
    EXPECT_EQ(item.title, "Test note");
    EXPECT_EQ(item.path, "/lib/x.dulk");
    EXPECT_EQ(item.authorName, "Ada");
    EXPECT_EQ(item.originalAuthorName, "Orig");
    EXPECT_EQ(item.description, "about");
    // The author's id and the fingerprint below are both derived from the public identity that
    // stampCreator put into the note.
    EXPECT_EQ(item.authorId, dulk::deriveWkid(author.publicIdentity));
    EXPECT_EQ(item.originalAuthorId, "1111222233334444");
    EXPECT_EQ(item.noteId, testsupport::kNoteWkid);
    EXPECT_EQ(item.rootId, "9999888877776666");
    EXPECT_EQ(item.createdAt, testsupport::kCreatedAt);
    EXPECT_EQ(item.modifiedAt, testsupport::kCreatedAt + 10);
    EXPECT_TRUE(item.locked);
    EXPECT_FALSE(item.allowSpinoffs);
    EXPECT_EQ(item.creatorFingerprint, dulk::identityFingerprint(author.publicIdentity));
    EXPECT_EQ(item.creatorFingerprint.size(), 64u);
    // These fields have no source in the note, so the entry leaves them empty or zero.
    EXPECT_TRUE(item.galleryId.empty());
    EXPECT_EQ(item.coins, 0);
    EXPECT_TRUE(item.preview.empty());
}

TEST(EntryFromNote, AnUntitledNoteTakesTheDefaultTitleAndNoIdentityNoFingerprint) {
    // stampCreator is not called here, so the note carries no identity. The fingerprint must then
    // be empty rather than a hash of nothing.
    dulk::Document note = testsupport::minimalNote();
    note.metadata.title.clear();
    const Item item = library::entryFromNote(note, "p", "Tamberlino by Ada");
    EXPECT_EQ(item.title, "Tamberlino by Ada");
    EXPECT_EQ(item.creatorFingerprint, "");
}

TEST(DarkestInk, PicksTheDarkestVisibleColourAndTheLowestIndexOnTies) {
    // Zeroed entries have alpha 0 and count as invisible; otherwise index 0 would win at once as
    // the first black.
    std::array<dulk::Color, 256> palette{};
    palette[5] = {0, 0, 0, 255};
    palette[9] = {0, 0, 0, 255};
    palette[3] = {0, 0, 0, 0};  // invisible, never chosen
    EXPECT_EQ(library::darkestInk(palette), 5);
    palette[200] = {1, 0, 0, 1};
    // Entry 5 now has a little blue, which leaves 9 as the black one. Entry 200, with red at 1, is
    // lighter than 9 as well.
    palette[5] = {0, 0, 2, 255};
    EXPECT_EQ(library::darkestInk(palette), 9);
    // With no visible colour at all, the result is the fixed index 2.
    EXPECT_EQ(library::darkestInk(std::array<dulk::Color, 256>{}), 2);
}

// Replacement goes byte by byte, not by character: é gives two underscores, the colon and the
// space one each and º two, so six stand between "Caf" and "1". The flag chooses the extension,
// .png for true and .mp4 for false.
TEST(ExportFileName, ReplacesEveryOtherByteByAnUnderscore) {
    // C, a, f, é (two bytes), a colon, a space, º (two bytes), 1.
    EXPECT_EQ(library::exportFileName("Caf\xC3\xA9: \xC2\xBA" "1", true), "Caf______1.png");
    EXPECT_EQ(library::exportFileName("", false), "Tamberlino.mp4");
    EXPECT_EQ(library::exportFileName("a-b_C9", true), "a-b_C9.png");
}

TEST(SpinoffTitle, AlwaysFitsTheTitleLimitAndCutsOnlyAtCharacterBoundaries) {
    EXPECT_EQ(library::spinoffTitle("Dance"), "Dance (spin-off)");
    // 256 bytes less the 11 of the suffix leave 245 for the old title.
    const std::string full(256, 'x');
    EXPECT_EQ(library::spinoffTitle(full), std::string(245, 'x') + " (spin-off)");
    // 244 ASCII bytes then a two-byte character across the 245-byte cut: the character goes whole.
    const std::string straddling = std::string(244, 'y') + "\xC3\xA9" + "zz";
    const std::string cut = library::spinoffTitle(straddling);
    // Keeping 245 bytes would leave the first half of é, which is invalid UTF-8. Dropping both
    // halves gives 244 + 11 = 255 bytes, one under the limit.
    EXPECT_EQ(cut, std::string(244, 'y') + " (spin-off)");
    EXPECT_LE(cut.size(), library::kTitleLimit);
}

TEST(FolderNameFilter, KeepsLettersDigitsSpacesDashesAndUnderscores) {
    EXPECT_EQ(library::folderNameFilter("My Notes-2_b"), "My Notes-2_b");
    // Other bytes are removed, not replaced as in exportFileName. Without dots and slashes the
    // result cannot lead out of its parent folder.
    EXPECT_EQ(library::folderNameFilter("../etc/passwd"), "etcpasswd");
    EXPECT_EQ(library::folderNameFilter("Caf\xC3\xA9!"), "Caf");
    // The result may be empty, so a caller has to be ready for a name with nothing left.
    EXPECT_EQ(library::folderNameFilter("/.:"), "");
}

TEST(FirstSaveId, UsesTheNoteWkidUnlessThatFileExists) {
    const std::set<std::string> existing = {"A1B2C3D4E5F60718.dulk", "1111111111111111.dulk"};
    // The lookup is by file name with its extension, while the ids are passed and returned without
    // it.
    const auto taken = [&](const std::string& name) { return existing.count(name) != 0; };
    std::vector<std::string> fresh = {"1111111111111111", "2222222222222222"};
    std::size_t next = 0;
    // Hands out the prepared ids in order, then empty strings. The counter is captured by
    // reference, so the test can see how many were used.
    const auto freshId = [&]() { return next < fresh.size() ? fresh[next++] : std::string(); };
    // A free id is returned as it is, without asking for a fresh one.
    EXPECT_EQ(library::firstSaveId("0000000000000000", taken, freshId), "0000000000000000");
    EXPECT_EQ(next, 0u);
    // The note's own id is taken and so is the first fresh one, so the second is used.
    EXPECT_EQ(library::firstSaveId("A1B2C3D4E5F60718", taken, freshId), "2222222222222222");
    // The list is used up, and the empty id ends the search with an empty result instead of
    // looping on.
    EXPECT_EQ(library::firstSaveId("A1B2C3D4E5F60718", taken, freshId), "");
}

}  // namespace
