/*
 * Checks the readers that turn tab-separated gallery replies into listings, profiles and comments.
 * Small builders produce well-formed lines, and the tests then change one field, the line endings
 * or the number of rows and compare what the reader returns. Listings and uploads share one row
 * format, so the row builder serves both. The later tests feed the readers extremely wide lines in
 * a child process with capped memory, and check which ids and fingerprints are accepted.
 */
#include "gallery/replies.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "app/util.h"
#include "gallery/encoding.h"

namespace {

using namespace gallery_reply;

// A gallery row of `count` fields (12 to 14) with recognisable values, fields joined by TAB.
std::string row(const std::string& id, std::size_t count = 12, const std::string& preview = "AAEC") {
    // By index: 0 id, 1 title, 2 description, 3 author name, 4 creator id, 5 root id, 6 note id, 7
    // time, 8 coins, 9 views, 10 spin-off flag, 11 preview; 12 and 13 add the fingerprint and the
    // lock flag. Tests replace fields by these numbers, so the order must stay. The text fields
    // carry %20, + and %C3%A9 to show that they get decoded.
    std::vector<std::string> f = {id,         "A%20title",  "desc+ription", "Ann%C3%A9", "CREATOR0000000001",
                                  "ROOT000000000001", "NOTE000000000001", "1700000000", "7", "42", "1", preview};
    if (count > 12) f.push_back(std::string(64, 'c'));
    if (count > 13) f.push_back("1");
    while (f.size() < count) f.push_back("extra");
    // Cuts the list for counts below 12: a count of 11 drops the preview. Larger counts have been
    // padded already, so 17 yields three "extra" fields after the lock flag.
    f.resize(count);
    std::string line;
    for (std::size_t i = 0; i < f.size(); ++i) line += (i ? "\t" : "") + f[i];
    return line;
}

// The index must be below the number of fields in the line, as nothing here adds missing ones. The
// split limit of 100 is far above any row built in these tests, so no field is lost.
std::string withField(std::string line, std::size_t index, const std::string& value) {
    std::vector<std::string> f;
    // Each field is copied into its own string, so the line can be cleared and rebuilt below.
    for (const std::string_view field : splitTabs(line, 100)) f.emplace_back(field);
    f[index] = value;
    line.clear();
    for (std::size_t i = 0; i < f.size(); ++i) line += (i ? "\t" : "") + f[i];
    return line;
}

// The total starts at -1, a value the tests never expect, so a reader that left it unset would not
// pass for one that read 0.
struct Listing {
    std::int32_t total = -1;
    std::vector<Item> items;
};

Listing listing(const std::string& body) {
    Listing l;
    readListing(body, l.total, l.items);
    return l;
}

TEST(GalleryRow, FieldsBecomeAnItem) {
    // The body ends without a line feed, so this also shows that an unterminated last row is read.
    const Listing l = listing("TOTAL\t1\n" + row("g-1_A", 12));
    ASSERT_EQ(l.items.size(), 1u);
    const Item& item = l.items[0];
    EXPECT_EQ(item.galleryId, "g-1_A");
    EXPECT_EQ(item.title, "A title");
    EXPECT_EQ(item.description, "desc ription");
    EXPECT_EQ(item.authorName, "Ann\xC3\xA9");
    EXPECT_EQ(item.creatorId, "CREATOR0000000001");
    EXPECT_EQ(item.rootId, "ROOT000000000001");
    EXPECT_EQ(item.noteId, "NOTE000000000001");
    EXPECT_EQ(item.modifiedAt, 1700000000u);
    EXPECT_EQ(item.coins, 7);
    EXPECT_EQ(item.views, 42);
    EXPECT_TRUE(item.allowSpinoffs);
    // "AAEC" is base64 for the three bytes 0, 1 and 2.
    EXPECT_EQ(item.preview, (std::vector<std::uint8_t>{0, 1, 2}));
    EXPECT_EQ(item.creatorFingerprint, "");
    EXPECT_FALSE(item.locked);
    // Members a gallery row does not fill keep their defaults.
    EXPECT_EQ(item.path, "");
    EXPECT_EQ(item.createdAt, 0u);
    EXPECT_EQ(item.authorId, "");
}

// The fingerprint and the lock flag are compared only for rows that are kept.
struct RowCase {
    const char* name;
    std::string line;
    bool kept;
    std::string fingerprint;
    bool locked;
};

class RowShapes : public testing::TestWithParam<RowCase> {};

TEST_P(RowShapes, DecideWhatIsKept) {
    const RowCase& c = GetParam();
    const Listing l = listing("TOTAL\t1\n" + c.line + "\n");
    ASSERT_EQ(l.items.size(), c.kept ? 1u : 0u);
    if (!c.kept) return;
    EXPECT_EQ(l.items[0].creatorFingerprint, c.fingerprint);
    EXPECT_EQ(l.items[0].locked, c.locked);
}

// Twelve fields are the minimum; the fingerprint and the lock are optional, and fields after them
// are ignored. The lock needs exactly "1", so "01" leaves the item unlocked. Ids run from 1 to 64
// characters, and a slash, a query mark, a dot or a space makes the reader skip the row.
INSTANTIATE_TEST_SUITE_P(
    Rows, RowShapes,
    testing::Values(RowCase{"ElevenFields", row("g1", 11), false, "", false},
                    RowCase{"TwelveFields", row("g1", 12), true, "", false},
                    RowCase{"ThirteenFields", row("g1", 13), true, std::string(64, 'c'), false},
                    RowCase{"FourteenFieldsLocked", row("g1", 14), true, std::string(64, 'c'), true},
                    RowCase{"FourteenUnlocked", withField(row("g1", 14), 13, "01"), true, std::string(64, 'c'), false},
                    RowCase{"FieldsPastThirteenIgnored", row("g1", 17), true, std::string(64, 'c'), true},
                    RowCase{"EmptyId", row("", 12), false, "", false},
                    RowCase{"IdWithSlash", row("a/b", 12), false, "", false},
                    RowCase{"IdWithQuery", row("a?x=1", 12), false, "", false},
                    RowCase{"IdWithDot", row("..", 12), false, "", false},
                    RowCase{"IdOf64", row(std::string(64, 'z'), 12), true, "", false},
                    RowCase{"IdOf65", row(std::string(65, 'z'), 12), false, "", false}),
    [](const auto& p) { return std::string(p.param.name); });

// All four results are listed for each case, although one field is changed, so a reader that
// shifted its columns would show up in the others: coins 7, views 42 and the time stay as the row
// builder set them.
struct FieldCase {
    const char* name;
    std::size_t index;
    std::string value;
    std::int32_t coins;
    std::int32_t views;
    std::uint64_t time;
    bool spinoffs;
};

class FieldReading : public testing::TestWithParam<FieldCase> {};

TEST_P(FieldReading, FollowsTheNumberAndFlagRules) {
    const FieldCase& c = GetParam();
    const Listing l = listing("TOTAL\t1\n" + withField(row("g1"), c.index, c.value));
    ASSERT_EQ(l.items.size(), 1u);
    EXPECT_EQ(l.items[0].coins, c.coins);
    EXPECT_EQ(l.items[0].views, c.views);
    EXPECT_EQ(l.items[0].modifiedAt, c.time);
    EXPECT_EQ(l.items[0].allowSpinoffs, c.spinoffs);
}

// Numbers are read leniently: leading blanks and a plus are skipped and digits count up to the
// first other character, so "  +12x" gives 12 and "abc" gives 0. Negative counts become 0. Values
// that are too large stop at the type's maximum, 2147483647 for counts and the 64-bit maximum for
// times. The flag is true for exactly "1", so "true" and "01" are false.
INSTANTIATE_TEST_SUITE_P(
    Fields, FieldReading,
    testing::Values(FieldCase{"NegativeCoins", 8, "-5", 0, 42, 1700000000, true},
                    FieldCase{"BlanksAndPlus", 8, "  +12x", 12, 42, 1700000000, true},
                    FieldCase{"NoDigits", 8, "abc", 0, 42, 1700000000, true},
                    FieldCase{"SaturatedCount", 9, "99999999999999999999", 7, 2147483647, 1700000000, true},
                    FieldCase{"ExactMaximum", 9, "2147483647", 7, 2147483647, 1700000000, true},
                    FieldCase{"TimeAbc", 7, "abc", 7, 42, 0, true},
                    FieldCase{"TimeDigitsThenText", 7, "12x", 7, 42, 12, true},
                    FieldCase{"TimeSaturates", 7, "99999999999999999999999", 7, 42,
                              std::numeric_limits<std::uint64_t>::max(), true},
                    FieldCase{"FlagTrueWord", 10, "true", 7, 42, 1700000000, false},
                    FieldCase{"FlagZeroOne", 10, "01", 7, 42, 1700000000, false},
                    FieldCase{"FlagEmpty", 10, "", 7, 42, 1700000000, false}),
    [](const auto& p) { return std::string(p.param.name); });

// The limit is inclusive and counts encoded characters, four of which decode to three bytes. One
// character more leaves the preview empty without dropping the row.
TEST(GalleryRow, PreviewIsDecodedOnlyWithinItsLimit) {
    const std::string atLimit(kMaxPreviewChars, 'A');
    const std::string over(kMaxPreviewChars + 1, 'A');
    Listing l = listing("TOTAL\t2\n" + row("a", 12, atLimit) + "\n" + row("b", 12, over));
    ASSERT_EQ(l.items.size(), 2u);
    EXPECT_EQ(l.items[0].preview.size(), kMaxPreviewChars / 4 * 3);
    EXPECT_TRUE(l.items[1].preview.empty());
    EXPECT_EQ(l.items[1].title, "A title");  // the rest of the row is read as usual
}

TEST(ListingReply, SixRowsUnderATotalHeader) {
    std::string body = "TOTAL\t13\n";
    for (int i = 0; i < 6; ++i) body += row("g" + std::to_string(i)) + "\n";
    const Listing l = listing(body);
    // The total is what the header claims and is not derived from the rows: 13 here with six rows
    // present.
    EXPECT_EQ(l.total, 13);
    ASSERT_EQ(l.items.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(l.items[static_cast<std::size_t>(i)].galleryId, "g" + std::to_string(i));
        EXPECT_FALSE(l.items[static_cast<std::size_t>(i)].locked);
        EXPECT_EQ(l.items[static_cast<std::size_t>(i)].creatorFingerprint, "");
    }
}

struct HeaderCase {
    const char* name;
    std::string body;
    std::int32_t total;
    std::size_t rows;
};

class ListingHeaders : public testing::TestWithParam<HeaderCase> {};

// The first non-empty line is taken as the header whatever it holds, so a row in that place is
// lost. Only an upper-case TOTAL with a value sets the total; otherwise it is 0.
TEST_P(ListingHeaders, GiveTheTotalAndNeverARow) {
    const Listing l = listing(GetParam().body);
    EXPECT_EQ(l.total, GetParam().total);
    EXPECT_EQ(l.items.size(), GetParam().rows);
}

// 4294967296 is 2 to the power of 32, which a plain 32-bit conversion would turn into 0; the
// reader stops at 2147483647 instead.
INSTANTIATE_TEST_SUITE_P(
    Headers, ListingHeaders,
    testing::Values(HeaderCase{"CountHeader", "COUNT\t5\n" + row("a") + "\n", 0, 1},
                    HeaderCase{"CountHeaderOnly", "COUNT\t5\n", 0, 0},
                    HeaderCase{"TotalWithoutValue", "TOTAL\n" + row("a"), 0, 1},
                    HeaderCase{"LowerCaseTotal", "total\t9\n" + row("a"), 0, 1},
                    HeaderCase{"NegativeTotal", "TOTAL\t-3\n", 0, 0},
                    HeaderCase{"SaturatedTotal", "TOTAL\t4294967296\n", 2147483647, 0},
                    HeaderCase{"BlankLinesBeforeHeader", "\n\r\n\nTOTAL\t2\n" + row("a"), 2, 1},
                    HeaderCase{"RowAsHeaderIsNotARow", row("a") + "\n" + row("b"), 0, 1},
                    HeaderCase{"Empty", "", 0, 0}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(ListingReply, CrLfAndBlankLinesReadTheSameAsLf) {
    const std::string lf = "TOTAL\t3\n" + row("a") + "\n" + row("b", 13) + "\n" + row("c", 14);
    // The rows have 12, 13 and 14 fields, so the carriage return follows a preview, a fingerprint
    // and a lock flag in turn. Left in place, it would turn the last "1" into "1\r" and the item
    // would read as unlocked.
    const std::string crlf = "TOTAL\t3\r\n" + row("a") + "\r\n\r\n\n" + row("b", 13) + "\r\n" + row("c", 14) + "\r\n";
    const Listing a = listing(lf);
    const Listing b = listing(crlf);
    EXPECT_EQ(a.total, b.total);
    ASSERT_EQ(a.items.size(), 3u);
    EXPECT_EQ(a.items, b.items);
}

TEST(ListingReply, KeepsAtMostTenThousandRows) {
    std::string body = "TOTAL\t20000\n";
    // Empty previews keep this body small. Rows g0 to g10004 are sent, and the last one kept is
    // g9999, so the surplus is cut from the end.
    for (int i = 0; i < 10005; ++i) body += row("g" + std::to_string(i), 12, "") + "\n";
    const Listing l = listing(body);
    ASSERT_EQ(l.items.size(), kMaxRows);
    EXPECT_EQ(l.items.back().galleryId, "g9999");
}

TEST(ListingReply, SkippedRowsDoNotCountAgainstTheLimitAndIdsStayUnique) {
    // Rows with invalid ids are skipped, so two such rows cannot share a preview cache key.
    const Listing l = listing("TOTAL\t3\n" + row("ok1") + "\n" + row("bad id") + "\n" + row("bad id") + "\n" +
                              row("ok2") + "\n");
    ASSERT_EQ(l.items.size(), 2u);
    EXPECT_EQ(l.items[0].galleryId, "ok1");
    EXPECT_EQ(l.items[1].galleryId, "ok2");
}

// ---- profile replies

std::string profileLine(std::size_t fields = 11, const std::string& avatar = "iVBO") {
    std::vector<std::string> f = {"PROFILE", "Bea%20K", "my+bio", "9", "100", "-4", "3", "5", "1", "0", avatar};
    f.resize(fields);
    std::string line;
    for (std::size_t i = 0; i < f.size(); ++i) line += (i ? "\t" : "") + f[i];
    return line;
}

TEST(ProfileReply, FillsTheRoomAndItsUploads) {
    GalleryProfileData data;
    // The reply carries no fingerprint, so the one set beforehand has to survive the read.
    data.fingerprint = std::string(64, 'a');
    // Lines between the profile and the UPLOADS marker are passed over, text after the marker's
    // tab is ignored, and blank lines among the uploads are skipped.
    ASSERT_TRUE(readProfile(profileLine() + "\nignored\t1\nUPLOADS\tx\n" + row("u1") + "\n\n" + row("u2") + "\n", data));
    EXPECT_EQ(data.fingerprint, std::string(64, 'a'));
    EXPECT_EQ(data.username, "Bea K");
    EXPECT_EQ(data.bio, "my bio");
    // The count comes from the profile line, not from the rows: 9 here, although two uploads
    // follow.
    EXPECT_EQ(data.uploadCount, 9);
    EXPECT_EQ(data.views, 100);
    // The line says -4; negative counts are read as 0.
    EXPECT_EQ(data.coins, 0);
    EXPECT_EQ(data.followers, 3);
    EXPECT_EQ(data.extraCount, 5);
    EXPECT_TRUE(data.following);
    EXPECT_FALSE(data.blocked);
    EXPECT_EQ(data.avatar, base64Decode("iVBO"));
    ASSERT_EQ(data.uploads.size(), 2u);
    EXPECT_EQ(data.uploads[0].galleryId, "u1");
    EXPECT_EQ(data.uploads[1].galleryId, "u2");
}

struct ProfileCase {
    const char* name;
    std::string body;
    bool valid;
    std::size_t uploads;
};

class ProfileShapes : public testing::TestWithParam<ProfileCase> {};

TEST_P(ProfileShapes, AreReadOrRefused) {
    GalleryProfileData data;
    data.username = "before";
    // One old upload is planted before the read. A refused reply must leave it there, while an
    // accepted one must clear it even if it brings no uploads.
    data.uploads.resize(1);
    const bool valid = readProfile(GetParam().body, data);
    EXPECT_EQ(valid, GetParam().valid);
    if (!valid) {
        EXPECT_EQ(data.username, "before");  // untouched
        EXPECT_EQ(data.uploads.size(), 1u);
        return;
    }
    EXPECT_EQ(data.uploads.size(), GetParam().uploads);
}

// The first line must begin with upper-case PROFILE and have at least 11 fields; unlike in a
// listing, a blank line before it is not skipped. Rows count only after a line that starts with
// UPLOADS and a tab, so without that tab the reply is valid with no uploads. In the CRLF case the
// third row has 11 fields and is dropped, leaving 2.
INSTANTIATE_TEST_SUITE_P(
    Profiles, ProfileShapes,
    testing::Values(ProfileCase{"TenFields", profileLine(10), false, 0},
                    ProfileCase{"LowerCaseWord", "profile" + profileLine().substr(7), false, 0},
                    ProfileCase{"LeadingBlankLine", "\n" + profileLine(), false, 0},
                    ProfileCase{"Empty", "", false, 0},
                    ProfileCase{"NoUploadsSection", profileLine() + "\n" + row("a"), true, 0},
                    ProfileCase{"UploadsWithoutTab", profileLine() + "\nUPLOADS\n" + row("a"), true, 0},
                    ProfileCase{"RowsBeforeUploads", profileLine() + "\n" + row("x") + "\nUPLOADS\t\n" + row("a"),
                                true, 1},
                    ProfileCase{"UploadsLastLine", profileLine() + "\nUPLOADS\t", true, 0},
                    ProfileCase{"CrLfRows", profileLine() + "\r\nUPLOADS\t\r\n" + row("a") + "\r\n\r\n" + row("b") +
                                                "\r\n" + row("c", 11) + "\r\n",
                                true, 2},
                    ProfileCase{"OneTrailingLineFeed", profileLine() + "\n", true, 0}),
    [](const auto& p) { return std::string(p.param.name); });

// With 11 fields the carriage return ends up in the avatar, with 12 in the ignored extra field;
// both must decode to the same picture.
TEST(ProfileReply, ACarriageReturnStaysInTheFirstLinesLastField) {
    GalleryProfileData data;
    ASSERT_TRUE(readProfile(profileLine(11, "AAEC") + "\r\n", data));
    // The lenient decoder skips the CR.
    EXPECT_EQ(data.avatar, (std::vector<std::uint8_t>{0, 1, 2}));
    GalleryProfileData twelve;
    ASSERT_TRUE(readProfile(profileLine(11, "AAEC") + "\tlast\r\n", twelve));
    EXPECT_EQ(twelve.avatar, (std::vector<std::uint8_t>{0, 1, 2}));
}

// This limit is exclusive, unlike the one for row previews: one character below it is decoded,
// while exactly the limit gives no avatar. The old bytes are set again before the second read to
// show that they are removed and not left from an earlier profile.
TEST(ProfileReply, AnAvatarAtOrOverItsLimitLeavesNoStalePicture) {
    GalleryProfileData data;
    data.avatar = {1, 2, 3};
    ASSERT_TRUE(readProfile(profileLine(11, std::string(kAvatarCharLimit - 1, 'A')), data));
    // Each character carries six bits, and integer division rounds down to whole bytes.
    EXPECT_EQ(data.avatar.size(), (kAvatarCharLimit - 1) * 6 / 8);  // leftover bits are dropped
    data.avatar = {1, 2, 3};
    ASSERT_TRUE(readProfile(profileLine(11, std::string(kAvatarCharLimit, 'A')), data));
    EXPECT_TRUE(data.avatar.empty());
}

TEST(ProfileReply, KeepsAtMostTenThousandUploads) {
    std::string body = profileLine() + "\nUPLOADS\t\n";
    for (int i = 0; i < 10002; ++i) body += row("u" + std::to_string(i), 12, "") + "\n";
    GalleryProfileData data;
    ASSERT_TRUE(readProfile(body, data));
    EXPECT_EQ(data.uploads.size(), kMaxRows);
}

// ---- comments replies

std::string commentRow(const std::string& author, const std::string& text, const std::string& time,
                       const std::string& drawing) {
    return author + "\t" + text + "\t" + time + "\t" + drawing;
}

// Valid base64 for a drawing of the given size; 230400 bytes become 307200 characters.
std::string drawingOf(std::size_t bytes) { return base64Encode(std::vector<std::uint8_t>(bytes, 1)); }

// The second row shows the lenient side: a time without digits counts as 0, an empty drawing is
// allowed, and a fifth field is ignored.
TEST(CommentsReply, ReadsAuthorTextDateAndDrawing) {
    const auto list = readComments("AUTHOR\tTEXT\tTIME\tDRAWING\n" +
                                   commentRow("Al%20B", "hi+there", "1700000000", drawingOf(kDrawingBytes)) + "\n" +
                                   commentRow("C", "", "abc", "") + "\tignored\n");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].author, "Al B");
    EXPECT_EQ(list[0].text, "hi there");
    // The expected text comes from the same date function, so this checks the time that was passed
    // on and not the date format.
    EXPECT_EQ(list[0].date, dateText(1700000000));
    EXPECT_EQ(list[0].drawing.size(), kDrawingBytes);
    EXPECT_EQ(list[1].date, dateText(0));
    EXPECT_TRUE(list[1].drawing.empty());
}

struct DrawingCase {
    const char* name;
    std::string field;
    std::size_t kept;
};

class CommentDrawings : public testing::TestWithParam<DrawingCase> {};

// A drawing of the wrong size costs the comment just its drawing; the row itself is kept.
TEST_P(CommentDrawings, AreKeptOnlyAtTheExactSize) {
    const auto list = readComments("H\n" + commentRow("a", "t", "1", GetParam().field));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].drawing.size(), GetParam().kept);
}

// Two limits apply: the field may have at most 460800 characters, and the decoded size must be
// exactly 230400 bytes. The decoder skips "!", so 307200 valid characters plus 153600 of junk
// still give a full drawing. One more junk character makes 460801, and the field is refused
// although its valid part is unchanged.
INSTANTIATE_TEST_SUITE_P(Drawings, CommentDrawings,
                         testing::Values(DrawingCase{"Bytes230399", drawingOf(230399), 0},
                                         DrawingCase{"Bytes230400", drawingOf(230400), 230400},
                                         DrawingCase{"Bytes230401", drawingOf(230401), 0},
                                         DrawingCase{"PaddedWithJunkWithinLimit",
                                                     drawingOf(230400) + std::string(460800 - 307200, '!'), 230400},
                                         DrawingCase{"FieldOf460801", drawingOf(230400) + std::string(153601, '!'), 0}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(CommentsReply, HeaderOnlyAndShortRows) {
    EXPECT_TRUE(readComments("AUTHOR\tTEXT\tTIME\tDRAWING\n").empty());
    EXPECT_TRUE(readComments("").empty());
    // A line holding just a carriage return counts as blank, so H is the header here. The row
    // after it has three fields, and a comment needs four.
    EXPECT_TRUE(readComments("\r\nH\r\n\r\na\tb\tc\r\n").empty());
    // The header is the first non-empty line whatever it holds, even a well-formed comment.
    const auto list = readComments("\n" + commentRow("first", "x", "1", "") + "\n" + commentRow("second", "y", "2", ""));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].author, "second");
}

TEST(CommentsReply, TextIsCutToAThousandCodePoints) {
    std::string text;
    for (int i = 0; i < 1200; ++i) text += "%C3%A9";  // é, two bytes each
    const auto list = readComments("H\n" + commentRow("a", text, "1", ""));
    ASSERT_EQ(list.size(), 1u);
    // The limit counts code points after decoding, not bytes: 1200 two-byte characters are cut to
    // 1000, which take 2000 bytes.
    EXPECT_EQ(list[0].text.size(), 2000u);
    // Taking the prefix again must change nothing, which shows that the cut did not leave more
    // than a thousand characters.
    EXPECT_EQ(list[0].text, utf8Prefix(list[0].text, 1000));
}

TEST(CommentsReply, KeepsAtMostTenThousandComments) {
    std::string body = "H\n";
    for (int i = 0; i < 10003; ++i) body += commentRow("a", "t", "1", "") + "\n";
    EXPECT_EQ(readComments(body).size(), kMaxRows);
}

// ---- replies built to exhaust memory: each line is split only as far as its reader looks

#if !defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kAddressSpaceCap = std::size_t{1} << 30;

// A line of `count` extra fields after `head`, each one character.
std::string widened(const std::string& head, std::size_t count) {
    std::string line;
    // Room for the head, two characters per extra field and one more for the line feed that
    // callers append. Reserving it at once avoids regrowth, which would briefly hold two copies of
    // a large line and use up the cap in the test's own code.
    line.reserve(head.size() + 2 * count + 1);
    line += head;
    for (std::size_t i = 0; i < count; ++i) line += "\tx";
    return line;
}

// Every hostile reply read with the address space capped; exits 0 when each was read as it should
// be, another code naming the first that was not, and dies of std::bad_alloc when one outgrew the cap.
[[noreturn]] void readHostileRepliesUnderTheCap() {
    const rlimit cap{kAddressSpaceCap, kAddressSpaceCap};
    if (setrlimit(RLIMIT_AS, &cap) != 0) std::_Exit(10);
    // The cap holds: a block its own size cannot be had.
    if (std::malloc(kAddressSpaceCap) != nullptr) std::_Exit(11);
    {
        // 60 MiB of one line of TABs: sixty million empty fields, as a header and as a row.
        const std::string tabs(60u << 20, '\t');
        std::int32_t total = -1;
        std::vector<Item> items;
        readListing(tabs, total, items);
        if (total != 0 || !items.empty()) std::_Exit(12);
        readListing("TOTAL\t3\n" + tabs, total, items);
        if (total != 3 || !items.empty()) std::_Exit(13);  // an empty id is no row
        GalleryProfileData data;
        if (readProfile(tabs, data)) std::_Exit(14);
        // Comments have no id to check, so a line of tabs is a valid comment with empty fields,
        // whereas the listing reader drops the same line.
        const std::vector<GalleryComment> comments = readComments("H\n" + tabs);
        if (comments.size() != 1 || !comments[0].author.empty()) std::_Exit(15);
    }
    {
        // A PROFILE line of ten million fields, and uploads of a million fields each.
        std::string body = widened(profileLine(), 10'000'000) + "\nUPLOADS\t\n";
        for (int i = 0; i < 8; ++i) body += widened(row("u" + std::to_string(i), 14), 1'000'000) + "\n";
        GalleryProfileData data;
        if (!readProfile(body, data) || data.username != "Bea K" || data.uploads.size() != 8) std::_Exit(16);
        // The lock flag is the last field the reader needs, directly before the million extra
        // ones, so this shows that stopping early does not lose it.
        if (data.uploads[7].galleryId != "u7" || !data.uploads[7].locked) std::_Exit(17);
    }
    {
        // Listing rows and comment rows of a million fields each.
        std::string listingBody = "TOTAL\t20\n";
        std::string commentsBody = "H\n";
        for (int i = 0; i < 20; ++i) {
            listingBody += widened(row("g" + std::to_string(i), 14), 1'000'000) + "\n";
            commentsBody += widened(commentRow("a" + std::to_string(i), "t", "1", ""), 1'000'000) + "\n";
        }
        std::int32_t total = 0;
        std::vector<Item> items;
        readListing(listingBody, total, items);
        // The last row is checked because reaching it means that all the wide rows before it were
        // read and released within the cap.
        if (total != 20 || items.size() != 20 || items[19].galleryId != "g19") std::_Exit(18);
        const std::vector<GalleryComment> comments = readComments(commentsBody);
        if (comments.size() != 20 || comments[19].author != "a19" || comments[19].text != "t") std::_Exit(19);
    }
    std::_Exit(0);
}
#endif

TEST(HostileReplies, AreReadWithinAGibibyteOfAddressSpace) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers reserve more address space than the cap allows";
#else
    // A fresh process for the child, so that what earlier tests left mapped does not count.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The cap applies to the child alone; the parent just checks its exit code, and a code from 10
    // to 19 tells which step failed.
    EXPECT_EXIT(readHostileRepliesUnderTheCap(), testing::ExitedWithCode(0), "");
#endif
}

TEST(ReplyValues, IdsAndFingerprintsThatMayShapeARequest) {
    // Ids may hold ASCII letters, digits, underscore and hyphen, from 1 to 64 characters. A
    // percent sign is refused too, so an encoded slash such as "a%2F" cannot get through.
    for (const std::string& ok : std::vector<std::string>{"a", "Z9_-", std::string(64, 'x')}) {
        EXPECT_TRUE(validGalleryId(ok)) << ok;
    }
    for (const std::string& bad :
         std::vector<std::string>{"", std::string(65, 'x'), "a b", "a/b", "a%2F", "\xC3\xA9", "a\tb", "a.b"}) {
        EXPECT_FALSE(validGalleryId(bad)) << bad;
    }
    // A fingerprint is exactly 64 lower-case hexadecimal digits. The refused cases sit just
    // outside that: one character fewer, one more, an upper-case A, the letter g, and a slash in
    // the last place, which a check that stops early would miss.
    EXPECT_TRUE(validFingerprint(std::string(32, 'a') + std::string(32, '9')));
    for (const std::string& bad : {std::string(63, 'a'), std::string(65, 'a'), std::string(64, 'A'), std::string(64, 'g'),
                                  std::string(63, 'a') + "/"}) {
        EXPECT_FALSE(validFingerprint(bad)) << bad;
    }
}

}  // namespace
