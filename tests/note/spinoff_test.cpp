/*
 * Derives spin-off notes with createSpinoff and checks what is copied from the parent, what is
 * replaced and what is refused. parentNote supplies a valid original with distinctive content, and
 * accepted results are compared with it. The lineage test chains calls, feeding one result in as
 * the next parent, so the root and original author must survive while the parent ID moves on.
 * Refusals run from a table: a case changes a fresh parent or passes a bad argument, then expects
 * an exact message and an output document left as it was.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "note/spinoff.h"
#include "note/validate.h"
#include "support/note_builders.h"

namespace {

using testsupport::kCreatedAt;

// Compared as exact text. The first covers a parent that is locked or closed to spin-offs, the
// second a bad name, ID or time.
const char* const kNotPermitted = "this Tamberlino does not permit spin-offs";
const char* const kBadInput = "invalid spin-off identity or creation time";

constexpr const char* kMaker = "7777777777777777";
constexpr const char* kNewNote = "5555555555555555";

// An original note by a person with a public identity, with a track and a second frame to carry over.
dulk::Document parentNote() {
    dulk::Document note = testsupport::minimalNote();
    testsupport::stampCreator(note, testsupport::fixedIdentity(1), "Root Author");
    note.metadata.description = "the first one";
    note.metadata.fps = 8;
    note.metadata.coverFrame = 1;
    note.frames.resize(2);
    // One marked pixel beyond the first frame, so a copy that stops early or builds blank frames
    // is noticed.
    note.frames[1].layers[2][1234] = 9;
    note.palette[5] = {1, 2, 3, 255};
    note.tracks.resize(1);
    note.tracks[0].sampleRate = 16000;
    note.tracks[0].samples = {1, -2, 3};
    // Later than the time several tests give the new note. A spin-off dated kCreatedAt is still
    // accepted, so the time is held against the parent's creation and not its last change.
    note.metadata.modifiedAt = kCreatedAt + 50;
    return note;
}

// A note that is clearly not a spin-off result, to see that failures leave it alone.
dulk::Document untouchedMarker() {
    dulk::Document note;
    note.metadata.title = "untouched";
    return note;
}

TEST(Spinoff, CopiesTheParentAndTakesOverTheLineage) {
    const dulk::Document parent = parentNote();
    dulk::Document child;
    std::string error = "stale";
    // Both IDs go in with lower-case letters and are expected back in upper case.
    ASSERT_TRUE(dulk::createSpinoff(parent, "Maker", "abcdef0123456789", "fedcba9876543210", kCreatedAt + 100,
                                    child, error))
        << error;
    EXPECT_EQ(error, "");

    const dulk::Metadata& m = child.metadata;
    const dulk::Metadata& p = parent.metadata;
    EXPECT_EQ(m.authorName, "Maker");
    EXPECT_EQ(m.editorName, "Maker");
    EXPECT_EQ(m.authorId, "ABCDEF0123456789");
    EXPECT_EQ(m.editorId, "ABCDEF0123456789");
    // The maker is given by name and ID alone, so the identity of the parent's creator may not
    // stay beside the new ID; validate would report a mismatch. The original author below keeps
    // its identity.
    EXPECT_FALSE(dulk::hasPublicIdentity(m.authorIdentity));
    EXPECT_FALSE(dulk::hasPublicIdentity(m.editorIdentity));
    EXPECT_EQ(m.noteId, "FEDCBA9876543210");
    EXPECT_EQ(m.parentId, p.noteId);
    EXPECT_EQ(m.rootId, p.rootId);
    EXPECT_EQ(m.createdAt, kCreatedAt + 100);
    EXPECT_EQ(m.modifiedAt, kCreatedAt + 100);
    EXPECT_FALSE(m.locked);
    EXPECT_TRUE(m.allowSpinoffs);

    EXPECT_EQ(m.title, p.title);
    EXPECT_EQ(m.description, p.description);
    EXPECT_EQ(m.originalAuthorName, "Root Author");
    EXPECT_EQ(m.originalAuthorId, p.originalAuthorId);
    EXPECT_EQ(m.originalAuthorIdentity.publicKey, p.originalAuthorIdentity.publicKey);
    EXPECT_EQ(m.coverFrame, 1u);
    EXPECT_EQ(m.fps, 8);
    EXPECT_EQ(child.palette[5].g, 2);
    ASSERT_EQ(child.frames.size(), 2u);
    EXPECT_EQ(child.frames[1].layers[2], parent.frames[1].layers[2]);
    ASSERT_EQ(child.tracks.size(), 1u);
    EXPECT_EQ(child.tracks[0].samples, parent.tracks[0].samples);

    // Fields can be right one by one and still clash, so the whole result also has to pass the
    // general rules.
    EXPECT_TRUE(dulk::validate(child, error)) << error;
}

TEST(Spinoff, ParentIdIsWrittenInUpperCase) {
    dulk::Document parent = parentNote();
    // Both are set because an original must be its own root. The child's parent ID is put in upper
    // case while the root ID is carried over as stored; the two still name the same note, since
    // IDs compare without regard to letter case.
    parent.metadata.noteId = parent.metadata.rootId = "a1b2c3d4e5f60718";
    dulk::Document child;
    std::string error;
    ASSERT_TRUE(dulk::createSpinoff(parent, "Maker", kMaker, kNewNote, kCreatedAt, child, error)) << error;
    EXPECT_EQ(child.metadata.parentId, "A1B2C3D4E5F60718");
    EXPECT_EQ(child.metadata.rootId, "a1b2c3d4e5f60718");
}

TEST(Spinoff, GrandchildKeepsTheRootOfTheFirstNote) {
    const dulk::Document first = parentNote();
    dulk::Document middle;
    dulk::Document grandchild;
    std::string error;
    ASSERT_TRUE(dulk::createSpinoff(first, "Middle", kMaker, kNewNote, kCreatedAt + 10, middle, error)) << error;
    ASSERT_TRUE(dulk::createSpinoff(middle, "Last", "8888888888888888", "9999999999999999", kCreatedAt + 20,
                                    grandchild, error))
        << error;
    const dulk::Metadata& g = grandchild.metadata;
    EXPECT_EQ(g.rootId, first.metadata.noteId);
    EXPECT_EQ(g.parentId, kNewNote);
    EXPECT_EQ(g.noteId, "9999999999999999");
    EXPECT_EQ(g.originalAuthorName, first.metadata.originalAuthorName);
    EXPECT_EQ(g.originalAuthorId, first.metadata.originalAuthorId);
    EXPECT_EQ(g.originalAuthorIdentity.publicKey, first.metadata.originalAuthorIdentity.publicKey);
    EXPECT_EQ(g.originalAuthorIdentity.deviceTag, first.metadata.originalAuthorIdentity.deviceTag);
    EXPECT_EQ(g.authorName, "Last");

    // The new note may not reuse the root's WKID, even two generations down.
    dulk::Document refused = untouchedMarker();
    EXPECT_FALSE(dulk::createSpinoff(middle, "Last", "8888888888888888", first.metadata.noteId, kCreatedAt + 20,
                                     refused, error));
    EXPECT_EQ(error, kBadInput);
}

struct RefusedCase {
    const char* name;
    std::function<void(dulk::Document& parent)> changeParent;
    std::string makerName;
    std::string makerWkid;
    std::string newNoteWkid;
    std::uint64_t createdAt;
    const char* message;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class SpinoffRefused : public testing::TestWithParam<RefusedCase> {};

TEST_P(SpinoffRefused, LeavesTheOutputAlone) {
    const RefusedCase& c = GetParam();
    dulk::Document parent = parentNote();
    c.changeParent(parent);
    dulk::Document child = untouchedMarker();
    std::string error;
    EXPECT_FALSE(dulk::createSpinoff(parent, c.makerName, c.makerWkid, c.newNoteWkid, c.createdAt, child, error));
    EXPECT_EQ(error, c.message);
    EXPECT_EQ(child.metadata.title, "untouched");
    EXPECT_TRUE(child.frames.empty());
}

// For cases whose fault lies in the arguments and not in the parent.
void keep(dulk::Document&) {}
const std::string kParentNote(testsupport::kNoteWkid);

// LockBeforeInputs combines a locked parent with a bad maker ID and an early time, and the lock is
// what gets reported. Names are limited by bytes, 128 at most. The name with a zero byte is given
// its length of 3, as the string would otherwise end after the first letter.
INSTANTIATE_TEST_SUITE_P(Cases, SpinoffRefused, testing::Values(
    RefusedCase{"InvalidParent", [](dulk::Document& p) { p.frames.clear(); }, "M", kMaker, kNewNote, kCreatedAt,
                "frame count must be between 1 and 9999"},
    RefusedCase{"LockedParentEvenIfSpinoffsAllowed", [](dulk::Document& p) { p.metadata.locked = true; }, "M",
                kMaker, kNewNote, kCreatedAt, kNotPermitted},
    RefusedCase{"SpinoffsNotAllowed", [](dulk::Document& p) { p.metadata.allowSpinoffs = false; }, "M", kMaker,
                kNewNote, kCreatedAt, kNotPermitted},
    RefusedCase{"LockBeforeInputs", [](dulk::Document& p) { p.metadata.locked = true; }, "M", "bad", kNewNote,
                kCreatedAt - 1, kNotPermitted},
    RefusedCase{"Name129Bytes", keep, std::string(129, 'n'), kMaker, kNewNote, kCreatedAt, kBadInput},
    RefusedCase{"NameWithZeroByte", keep, std::string("a\0b", 3), kMaker, kNewNote, kCreatedAt, kBadInput},
    RefusedCase{"NameNotUtf8", keep, "\xC0\x80", kMaker, kNewNote, kCreatedAt, kBadInput},
    RefusedCase{"MakerWkidInvalid", keep, "M", "777777777777777", kNewNote, kCreatedAt, kBadInput},
    RefusedCase{"NewWkidAllZero", keep, "M", kMaker, "0000000000000000", kCreatedAt, kBadInput},
    RefusedCase{"NewWkidIsParentNote", keep, "M", kMaker, kParentNote, kCreatedAt, kBadInput},
    RefusedCase{"NewWkidIsParentNoteInLowerCase", keep, "M", kMaker, "a1b2c3d4e5f60718", kCreatedAt, kBadInput},
    RefusedCase{"NewWkidIsRootInAnyCase",
                [](dulk::Document& p) {
                    // Turns the parent into a spin-off itself, so that its root differs from its
                    // own note ID and the new ID clashes with the root alone.
                    p.metadata.parentId = "1111111111111111";
                    p.metadata.rootId = "ABCDEF0000000000";
                    p.metadata.originalAuthorId = "4444444444444444";
                    // The stamped identity no longer fits the changed author ID. Left in place, it
                    // would make the parent fail validation and the case would get another
                    // message.
                    p.metadata.originalAuthorIdentity = {};
                },
                "M", kMaker, "abcDEF0000000000", kCreatedAt, kBadInput},
    RefusedCase{"CreatedBeforeParent", keep, "M", kMaker, kNewNote, kCreatedAt - 1, kBadInput}),
    [](const testing::TestParamInfo<RefusedCase>& param) { return std::string(param.param.name); });

TEST(Spinoff, EdgesThatAreAccepted) {
    const dulk::Document parent = parentNote();
    std::string error;
    // The edges are an empty name, exactly 128 bytes and one character of four bytes.
    for (const std::string& name : {std::string(), std::string(128, 'n'), std::string("\xF0\x9F\x8E\xA8")}) {
        dulk::Document child;
        EXPECT_TRUE(dulk::createSpinoff(parent, name, kMaker, kNewNote, kCreatedAt, child, error)) << error;
        EXPECT_EQ(child.metadata.authorName, name);
    }
    // The same person may spin off their own note.
    dulk::Document own;
    EXPECT_TRUE(dulk::createSpinoff(parent, "Root Author", parent.metadata.authorId, kNewNote, kCreatedAt, own,
                                    error))
        << error;
}

}  // namespace
