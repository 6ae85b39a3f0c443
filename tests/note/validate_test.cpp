/*
 * Feeds validate with notes that keep or break its rules and checks the verdict and the error
 * text. Table rows hold a function that changes a small valid note, so one parameterised body
 * serves a whole table. One table breaks single rules, a second breaks several at once to pin down
 * which is reported, and a third runs byte sequences through both the UTF-8 predicate and a note
 * title. Separate tests cover accepted limits, ID comparison, identities and the shared sample
 * cap.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/utf8.h"
#include "note/validate.h"
#include "support/note_builders.h"

namespace {

using testsupport::minimalNote;

// Listed in the order in which validate reports them: when several rules are broken, the earlier
// text wins. The spin-off and the original rule are alternatives, chosen by whether the note has a
// parent ID. The last two can swap, since tracks are judged one after another.
const char* const kFrames = "frame count must be between 1 and 9999";
const char* const kTracks = "too many audio tracks";
const char* const kTooLong = "metadata text is too long";
const char* const kUtf8 = "metadata text is not valid UTF-8";
const char* const kIds = "one or more IDs are not 16 hexadecimal characters";
const char* const kIdentity = "creator WKID does not match its public identity";
const char* const kSpinoff = "a spin-off must have a new ID distinct from its parent and root";
const char* const kOriginal = "an original Tamberlino must have its own root ID and original author";
const char* const kPlayback = "invalid playback or date metadata";
const char* const kPalette = "palette index 0 must be transparent";
const char* const kPixels = "a layer has the wrong pixel count";
const char* const kTrack = "invalid audio track";
const char* const kTriggers = "audio frame triggers must be sorted, unique and in range";

// The three-byte pattern for U+D800, a surrogate, which UTF-8 forbids.
const std::string kBadUtf8 = "\xED\xA0\x80";

// Works for a row type with a name field. GoogleTest puts the result into the test name, so names
// have to be unique within a table and use letters, digits or underscores.
template <typename Case>
std::string caseName(const testing::TestParamInfo<Case>& param) {
    return param.param.name;
}

// A valid spin-off: a parent, a root and a note WKID that differ from one another.
dulk::Document spinoffNote() {
    dulk::Document note = minimalNote();
    note.metadata.parentId = "1111111111111111";
    note.metadata.rootId = "2222222222222222";
    note.metadata.noteId = "3333333333333333";
    // A spin-off may credit an original author other than its author; in an original note the same
    // value is refused.
    note.metadata.originalAuthorId = "4444444444444444";
    return note;
}

// The place in the track list decides the role, not this helper: the track at index 0 is treated
// as music and may hold no triggers, while later ones are effects and may not carry a recorded
// frame rate or speed.
dulk::AudioTrack effect(std::uint32_t rate = 22050) {
    dulk::AudioTrack track;
    track.sampleRate = rate;
    return track;
}

// Frames whose layers are empty: enough to count frames without allocating them.
void setHollowFrames(dulk::Document& note, std::size_t count) {
    dulk::Frame hollow;
    // A default frame has full-size layers, so they are emptied before the frame is copied. Such a
    // note would fail the pixel rule, but the frame count is judged first.
    for (auto& layer : hollow.layers) layer = {};
    note.frames.assign(count, hollow);
}

// A note with `frameCount` frames and one sound effect in place 1 holding `triggers`.
dulk::Document withTriggers(std::size_t frameCount, std::vector<std::uint16_t> triggers) {
    dulk::Document note = minimalNote();
    // The added frames are default ones, which already pass the pixel rule. With 6 frames,
    // triggers may run from 0 to 5.
    note.frames.resize(frameCount);
    note.tracks = {effect(), effect()};
    note.tracks[1].triggers = std::move(triggers);
    return note;
}

TEST(Validate, MinimalNoteAndSpinoffPassAndClearTheError) {
    std::string error = "stale";
    EXPECT_TRUE(dulk::validate(minimalNote(), error));
    EXPECT_EQ(error, "");
    error = "stale";
    EXPECT_TRUE(dulk::validate(spinoffNote(), error));
    EXPECT_EQ(error, "");
}

TEST(Validate, DefaultDocumentHasNoFrame) {
    std::string error;
    EXPECT_FALSE(dulk::validate(dulk::Document{}, error));
    EXPECT_EQ(error, kFrames);
}

// breakIt changes the note that base builds. Rows that leave base out use minimalNote; the
// spin-off rules need spinoffNote.
struct BrokenRule {
    const char* name;
    std::function<void(dulk::Document&)> breakIt;
    const char* message;
    std::function<dulk::Document()> base = minimalNote;
};
void PrintTo(const BrokenRule& c, std::ostream* os) { *os << c.name; }  // names the case instead of dumping its bytes


class ValidateRule : public testing::TestWithParam<BrokenRule> {};

TEST_P(ValidateRule, ReportsTheBrokenRule) {
    dulk::Document note = GetParam().base();
    std::string error;
    // Proves the base note valid first, so the failure below can only come from breakIt.
    ASSERT_TRUE(dulk::validate(note, error)) << error;
    GetParam().breakIt(note);
    EXPECT_FALSE(dulk::validate(note, error));
    EXPECT_EQ(error, GetParam().message);
}

using D = dulk::Document;

// Many rows sit one step outside a limit: 257 title bytes against 256, 7999 Hz against 8000.
// MusicRecordedFpsAndSpeed uses 12 and 1, both in range alone, because the pair is what is
// refused. StereoOddSamples has 3 samples, which do not divide over 2 channels. More triggers than
// frames count as a track fault; a repeated, falling or out-of-range one is a trigger fault. The
// identity rows replace the identity and keep the ID, so the two stop matching.
INSTANTIATE_TEST_SUITE_P(EachRule, ValidateRule, testing::Values(
    BrokenRule{"NoFrames", [](D& n) { n.frames.clear(); }, kFrames},
    BrokenRule{"TenThousandFrames", [](D& n) { setHollowFrames(n, 10000); }, kFrames},
    BrokenRule{"FiveTracks", [](D& n) { n.tracks.assign(5, effect()); }, kTracks},
    BrokenRule{"Title257", [](D& n) { n.metadata.title.assign(257, 'x'); }, kTooLong},
    BrokenRule{"Description4097", [](D& n) { n.metadata.description.assign(4097, 'x'); }, kTooLong},
    BrokenRule{"AuthorName129", [](D& n) { n.metadata.authorName.assign(129, 'x'); }, kTooLong},
    BrokenRule{"OriginalAuthorName129", [](D& n) { n.metadata.originalAuthorName.assign(129, 'x'); }, kTooLong},
    BrokenRule{"EditorName129", [](D& n) { n.metadata.editorName.assign(129, 'x'); }, kTooLong},
    BrokenRule{"TitleZeroByte", [](D& n) { n.metadata.title = std::string("a\0b", 3); }, kUtf8},
    BrokenRule{"TitleSurrogate", [](D& n) { n.metadata.title = kBadUtf8; }, kUtf8},
    BrokenRule{"DescriptionSurrogate", [](D& n) { n.metadata.description = kBadUtf8; }, kUtf8},
    BrokenRule{"AuthorNameSurrogate", [](D& n) { n.metadata.authorName = kBadUtf8; }, kUtf8},
    BrokenRule{"OriginalAuthorNameZeroByte", [](D& n) { n.metadata.originalAuthorName = std::string(1, '\0'); }, kUtf8},
    BrokenRule{"EditorNameOverlong", [](D& n) { n.metadata.editorName = "\xC0\x80"; }, kUtf8},
    BrokenRule{"AuthorIdEmpty", [](D& n) { n.metadata.authorId.clear(); n.metadata.originalAuthorId.clear(); }, kIds},
    BrokenRule{"OriginalAuthorIdShort", [](D& n) { n.metadata.originalAuthorId.pop_back(); }, kIds},
    BrokenRule{"EditorIdHasG", [](D& n) { n.metadata.editorId[3] = 'G'; }, kIds},
    BrokenRule{"NoteIdAllZero", [](D& n) { n.metadata.noteId = n.metadata.rootId = "0000000000000000"; }, kIds},
    BrokenRule{"RootIdLong", [](D& n) { n.metadata.rootId += "0"; }, kIds},
    BrokenRule{"ParentIdShort", [](D& n) { n.metadata.parentId = "ABC"; }, kIds},
    BrokenRule{"AuthorIdentityForeign",
               [](D& n) { n.metadata.authorIdentity = testsupport::fixedIdentity(1).publicIdentity; }, kIdentity},
    BrokenRule{"OriginalAuthorIdentityForeign",
               [](D& n) { n.metadata.originalAuthorIdentity = testsupport::fixedIdentity(2).publicIdentity; }, kIdentity},
    BrokenRule{"EditorIdentityForeign",
               [](D& n) { n.metadata.editorIdentity = testsupport::fixedIdentity(3).publicIdentity; }, kIdentity},
    BrokenRule{"SpinoffNoteIsItsRoot", [](D& n) { n.metadata.noteId = "2222222222222222"; }, kSpinoff, spinoffNote},
    BrokenRule{"SpinoffNoteIsItsParentInLowerCase",
               [](D& n) { n.metadata.parentId = "abcdef0123456789"; n.metadata.noteId = "ABCDEF0123456789"; },
               kSpinoff, spinoffNote},
    BrokenRule{"OriginalWithForeignRoot", [](D& n) { n.metadata.rootId = "2222222222222222"; }, kOriginal},
    BrokenRule{"OriginalWithForeignAuthor", [](D& n) { n.metadata.originalAuthorId = "4444444444444444"; }, kOriginal},
    BrokenRule{"FpsZero", [](D& n) { n.metadata.fps = 0; }, kPlayback},
    BrokenRule{"Fps31", [](D& n) { n.metadata.fps = 31; }, kPlayback},
    BrokenRule{"Speed9", [](D& n) { n.metadata.speed = 9; }, kPlayback},
    BrokenRule{"CoverFrameIsFrameCount", [](D& n) { n.metadata.coverFrame = 1; }, kPlayback},
    BrokenRule{"ModifiedBeforeCreated", [](D& n) { n.metadata.modifiedAt = n.metadata.createdAt - 1; }, kPlayback},
    BrokenRule{"PaletteZeroAlphaOne", [](D& n) { n.palette[0] = {255, 0, 0, 1}; }, kPalette},
    BrokenRule{"ShortLayer", [](D& n) { n.frames.resize(2); n.frames[1].layers[3].pop_back(); }, kPixels},
    BrokenRule{"LongLayer", [](D& n) { n.frames[0].layers[0].push_back(0); }, kPixels},
    BrokenRule{"TrackName65", [](D& n) { n.tracks = {effect()}; n.tracks[0].name.assign(65, 'x'); }, kTrack},
    BrokenRule{"TrackNameZeroByte", [](D& n) { n.tracks = {effect()}; n.tracks[0].name = std::string(1, '\0'); }, kTrack},
    BrokenRule{"TrackNameBadUtf8", [](D& n) { n.tracks = {effect()}; n.tracks[0].name = "\xF4\x90\x80\x80"; }, kTrack},
    BrokenRule{"TrackAt7999Hz", [](D& n) { n.tracks = {effect(7999)}; }, kTrack},
    BrokenRule{"TrackAt48001Hz", [](D& n) { n.tracks = {effect(48001)}; }, kTrack},
    BrokenRule{"MusicRecordedFps31", [](D& n) { n.tracks = {effect()}; n.tracks[0].recordedFps = 31; }, kTrack},
    BrokenRule{"MusicRecordedFpsAndSpeed",
               [](D& n) { n.tracks = {effect()}; n.tracks[0].recordedFps = 12; n.tracks[0].recordedSpeed = 1; }, kTrack},
    BrokenRule{"MusicRecordedSpeed9", [](D& n) { n.tracks = {effect()}; n.tracks[0].recordedSpeed = 9; }, kTrack},
    BrokenRule{"EffectRecordedFps", [](D& n) { n.tracks = {effect(), effect()}; n.tracks[1].recordedFps = 12; }, kTrack},
    BrokenRule{"EffectRecordedSpeed", [](D& n) { n.tracks = {effect(), effect()}; n.tracks[1].recordedSpeed = 1; }, kTrack},
    BrokenRule{"NoChannels", [](D& n) { n.tracks = {effect()}; n.tracks[0].channels = 0; }, kTrack},
    BrokenRule{"ThreeChannels", [](D& n) { n.tracks = {effect()}; n.tracks[0].channels = 3; }, kTrack},
    BrokenRule{"StereoOddSamples",
               [](D& n) { n.tracks = {effect()}; n.tracks[0].channels = 2; n.tracks[0].samples.resize(3); }, kTrack},
    BrokenRule{"MoreTriggersThanFrames",
               [](D& n) { n.frames.resize(2); n.tracks = {effect(), effect()}; n.tracks[1].triggers = {0, 1, 2}; },
               kTrack},
    BrokenRule{"MusicWithTriggers", [](D& n) { n.tracks = {effect()}; n.tracks[0].triggers = {0}; }, kTrack},
    BrokenRule{"RepeatedTrigger", [](D& n) { n = withTriggers(6, {3, 3}); }, kTriggers},
    BrokenRule{"FallingTriggers", [](D& n) { n = withTriggers(6, {5, 2}); }, kTriggers},
    BrokenRule{"TriggerAtFrameCount", [](D& n) { n = withTriggers(6, {1, 6}); }, kTriggers}),
    caseName<BrokenRule>);

TEST(Validate, LimitsThatStillPass) {
    dulk::Document note = minimalNote();
    note.metadata.title.assign(256, 'x');
    note.metadata.authorName.assign(128, 'a');
    note.metadata.originalAuthorName.assign(128, 'a');
    note.metadata.editorName.assign(128, 'a');
    // Text limits count bytes. The loop below adds four bytes a turn, so 1024 turns reach exactly
    // 4096 without splitting a character.
    note.metadata.description.clear();
    while (note.metadata.description.size() < 4096) note.metadata.description += "\xF0\x9F\x8E\xA8";  // 4-byte form
    note.metadata.modifiedAt = note.metadata.createdAt;
    note.metadata.fps = 30;
    note.metadata.speed = 8;
    note.palette[0] = {255, 0, 0, 0};
    note.tracks = {effect(8000), effect(48000)};
    note.tracks[0].recordedFps = 30;
    note.tracks[1].triggers = {0};
    std::string error;
    EXPECT_TRUE(dulk::validate(note, error)) << error;
}

TEST(Validate, IdsCompareWithoutRegardToTheCaseOfAToF) {
    dulk::Document note = minimalNote();
    // These differ from the note ID and the author ID in letter case alone, so the rule for
    // originals still has to find them equal.
    note.metadata.rootId = "a1b2c3d4e5f60718";
    note.metadata.originalAuthorId = "0f1e2d3c4b5a6978";
    std::string error;
    EXPECT_TRUE(dulk::validate(note, error)) << error;
}

TEST(Validate, PresentIdentityMustDeriveItsWkidAndAbsentOnesAreNotChecked) {
    const dulk::SigningIdentity me = testsupport::fixedIdentity(7);
    dulk::Document note = minimalNote();
    testsupport::stampCreator(note, me, "Me");
    std::string error;
    EXPECT_TRUE(dulk::validate(note, error)) << error;

    // Lower-case letters in the stored WKID still name the same identity.
    for (char& c : note.metadata.editorId) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_TRUE(dulk::validate(note, error)) << error;

    // A key without a device tag is an absent identity and is not compared.
    dulk::Document untagged = minimalNote();
    // The author ID was not changed to fit this key, yet the note passes because the tag is still
    // zero.
    untagged.metadata.authorIdentity.publicKey = me.publicIdentity.publicKey;
    EXPECT_TRUE(dulk::validate(untagged, error)) << error;
}

TEST(Validate, SamplesOfAllTracksTogetherAreCapped) {
    dulk::Document note = minimalNote();
    note.tracks = {effect(), effect(), effect()};
    // Two tracks of 2^24 samples fill the cap of 2^25 exactly. One sample more in another track
    // breaks it, so the sum counts and not a single length.
    note.tracks[1].samples.resize(16777216);
    note.tracks[2].samples.resize(16777216);
    std::string error;
    EXPECT_TRUE(dulk::validate(note, error)) << error;
    note.tracks[0].samples.resize(1);
    EXPECT_FALSE(dulk::validate(note, error));
    EXPECT_EQ(error, kTrack);
}

// breakThem breaks two or more rules at once; message belongs to the one that validate reaches
// first.
struct OrderCase {
    const char* name;
    std::function<void(dulk::Document&)> breakThem;
    const char* message;
};
void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }


class ValidateOrder : public testing::TestWithParam<OrderCase> {};

TEST_P(ValidateOrder, FirstBrokenRuleWins) {
    dulk::Document note = minimalNote();
    GetParam().breakThem(note);
    std::string error;
    EXPECT_FALSE(dulk::validate(note, error));
    EXPECT_EQ(error, GetParam().message);
}

// Breaks every rule from step 2 on; the frame count is then broken or not.
void breakEverythingButFrames(dulk::Document& n) {
    n.tracks.assign(5, dulk::AudioTrack{});
    n.metadata.title.assign(300, '\0');
    n.metadata.authorId = "nope";
    n.metadata.fps = 0;
    n.palette[0].a = 255;
}

// Reading the rows downward gives the order of the checks: frame count, track count, text lengths,
// encoding, IDs, identities, lineage, playback, palette, layers, tracks. From the third row on, a
// row breaks two neighbouring steps, so swapping those steps in validate fails that row. Within
// the last step tracks are finished one by one, their general rules before their triggers.
INSTANTIATE_TEST_SUITE_P(Cases, ValidateOrder, testing::Values(
    OrderCase{"FramesBeforeEverything", [](D& n) { breakEverythingButFrames(n); n.frames.clear(); }, kFrames},
    OrderCase{"TracksBeforeTexts", [](D& n) { breakEverythingButFrames(n); }, kTracks},
    // Every length is checked before any encoding, so a later too-long text beats an earlier bad one.
    OrderCase{"LengthsBeforeEncoding",
              [](D& n) { n.metadata.title = kBadUtf8; n.metadata.editorName.assign(129, 'x'); }, kTooLong},
    OrderCase{"EncodingBeforeIds", [](D& n) { n.metadata.editorName = kBadUtf8; n.metadata.noteId = "x"; }, kUtf8},
    OrderCase{"IdsBeforeIdentities",
              [](D& n) {
                  n.metadata.parentId = "XYZ";
                  n.metadata.authorIdentity = testsupport::fixedIdentity(1).publicIdentity;
              },
              kIds},
    OrderCase{"IdentitiesBeforeLineage",
              [](D& n) {
                  n.metadata.editorIdentity = testsupport::fixedIdentity(1).publicIdentity;
                  n.metadata.rootId = "2222222222222222";
              },
              kIdentity},
    OrderCase{"LineageBeforePlayback", [](D& n) { n.metadata.rootId = "2222222222222222"; n.metadata.fps = 0; },
              kOriginal},
    OrderCase{"PlaybackBeforePalette", [](D& n) { n.metadata.speed = 9; n.palette[0].a = 1; }, kPlayback},
    OrderCase{"PaletteBeforeLayers", [](D& n) { n.palette[0].a = 1; n.frames[0].layers[2].clear(); }, kPalette},
    OrderCase{"LayersBeforeTracks", [](D& n) { n.frames[0].layers[2].clear(); n.tracks = {effect(1)}; }, kPixels},
    OrderCase{"TrackRulesBeforeItsTriggers",
              [](D& n) { n.frames.resize(3); n.tracks = {effect(), effect(1)}; n.tracks[1].triggers = {2, 1}; }, kTrack},
    OrderCase{"TracksInOrder",
              [](D& n) {
                  // Three frames keep the count of two triggers and the values 2 and 1 in range,
                  // so the falling order is the sole trigger fault. The track after it has a rate
                  // of 1 Hz, and the earlier track wins.
                  n.frames.resize(3);
                  n.tracks = {effect(), effect(), effect(1)};
                  n.tracks[1].triggers = {2, 1};
              },
              kTriggers}),
    caseName<OrderCase>);

struct Utf8Case {
    const char* name;
    std::string bytes;
    bool valid;
};
void PrintTo(const Utf8Case& c, std::ostream* os) { *os << c.name; }


class Utf8Table : public testing::TestWithParam<Utf8Case> {};

// Checks the predicate and then a title made of the same bytes. The two agree because no row holds
// a zero byte, on which they differ.
TEST_P(Utf8Table, AcceptsOnlyWellFormedText) {
    EXPECT_EQ(base::validUtf8(GetParam().bytes), GetParam().valid);
    dulk::Document note = minimalNote();
    note.metadata.title = GetParam().bytes;
    std::string error;
    EXPECT_EQ(dulk::validate(note, error), GetParam().valid) << error;
    if (!GetParam().valid) {
        EXPECT_EQ(error, kUtf8);
    }
}

// Some rows sit on either side of a boundary: ED 9F BF is U+D7FF and ED A0 80 the surrogate
// U+D800; F4 8F BF BF is U+10FFFF and F4 90 80 80 lies one above it. Overlong rows spell a value
// in more bytes than needed, such as C0 80 for U+0000 and E0 9F BF for U+07FF. A hex escape
// swallows the hex digits that follow it, so a new row must not put a plain one directly after an
// escape.
INSTANTIATE_TEST_SUITE_P(Bytes, Utf8Table, testing::Values(
    Utf8Case{"Empty", "", true},
    Utf8Case{"Ascii", "Hello, note!", true},
    Utf8Case{"TwoByte", "caf\xC3\xA9", true},
    Utf8Case{"ThreeByte", "\xE2\x82\xAC 5", true},
    Utf8Case{"LastBeforeSurrogates", "\xED\x9F\xBF", true},
    Utf8Case{"FourByte", "\xF0\x9F\x8E\xA8", true},
    Utf8Case{"HighestCodePoint", "\xF4\x8F\xBF\xBF", true},
    Utf8Case{"OverlongNul", "\xC0\x80", false},
    Utf8Case{"OverlongC1", "\xC1\xBF", false},
    Utf8Case{"OverlongThreeByte", "\xE0\x9F\xBF", false},
    Utf8Case{"OverlongFourByte", "\xF0\x8F\xBF\xBF", false},
    Utf8Case{"Surrogate", "\xED\xA0\x80", false},
    Utf8Case{"AboveUnicode", "\xF4\x90\x80\x80", false},
    Utf8Case{"LeadF5", "\xF5\x80\x80\x80", false},
    Utf8Case{"LoneContinuation", "a\x80", false},
    Utf8Case{"CutOffTwoByte", "ab\xC3", false},
    Utf8Case{"CutOffFourByte", "\xF0\x9F\x8E", false},
    Utf8Case{"BadContinuation", "\xE2\x28\xA1", false},
    Utf8Case{"ByteFF", "\xFF", false}),
    caseName<Utf8Case>);

TEST(Utf8Table, ZeroBytePassesThePredicateButNotAText) {
    // U+0000 is well-formed UTF-8 as one byte, so the predicate allows it, whereas validate
    // refuses it in titles and names. The length of 3 keeps the bytes after the zero.
    EXPECT_TRUE(base::validUtf8(std::string("a\0b", 3)));
}

// A valid ID is 16 hex digits in either letter case with at least one non-zero digit. The failing
// rows show an empty text, all zeros, 15 and 17 digits, a G and a trailing space.
TEST(IsValidWkid, Table) {
    EXPECT_TRUE(dulk::isValidWkid("0123456789ABCDEF"));
    EXPECT_TRUE(dulk::isValidWkid("0123456789abcdef"));
    EXPECT_TRUE(dulk::isValidWkid("0000000000000001"));
    EXPECT_FALSE(dulk::isValidWkid(""));
    EXPECT_FALSE(dulk::isValidWkid("0000000000000000"));
    EXPECT_FALSE(dulk::isValidWkid("0123456789ABCDE"));
    EXPECT_FALSE(dulk::isValidWkid("0123456789ABCDEF0"));
    EXPECT_FALSE(dulk::isValidWkid("0123456789ABCDEG"));
    EXPECT_FALSE(dulk::isValidWkid("0123456789ABCDE "));
}

TEST(SameId, IgnoresOnlyTheCaseOfAToF) {
    // Letters beyond F are kept, so g and z stay in lower case. That is why g and G below count as
    // different, although a general upper-casing would join them.
    EXPECT_EQ(dulk::upperId("abcdefgz09"), "ABCDEFgz09");
    EXPECT_TRUE(dulk::sameId("a1b2c3d4e5f60718", "A11A8242A972E442"));
    EXPECT_FALSE(dulk::sameId("g", "G"));
    EXPECT_FALSE(dulk::sameId("A1B2", "A1B2C3"));
}

}  // namespace
