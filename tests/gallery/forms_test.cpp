/*
 * Pins the request bodies, paths and signed messages built for the gallery, and the rules that
 * read its replies or adjust local state afterwards. Most tests compare one function's result with
 * a literal, so a changed separator or field order shows up here. The link history tests use real
 * identity files in a temporary folder: loadIdentityFiles writes them, linkHistory opens them with
 * the device material, and libsodium verifies the entries it returns. The upload tests and the
 * last test check what is left behind, on success and on failure: no upload file on disk and no
 * secret key in memory.
 */
#include <gtest/gtest.h>

#include <sodium.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gallery/encoding.h"
#include "gallery/forms.h"
#include "gallery/identity_file.h"
#include "note/ids.h"
#include "note/labels.h"
#include "support/note_builders.h"
#include "support/temp_folder.h"

namespace {

using namespace gallery_forms;

TEST(CommentBody, TextOnlySendsNoDrawingAndEncodesBothFields) {
    // A pad of the full size with every byte zero counts as no drawing, and the field is then left
    // out instead of being sent empty.
    const std::vector<std::uint8_t> empty(dulk::kLayerSize, 0);
    EXPECT_EQ(commentBody("Ann B", "hi!", empty), "author=Ann%20B&text=hi%21");
    EXPECT_EQ(commentBody("a&b=c", "x+y/z", empty), "author=a%26b%3Dc&text=x%2By%2Fz");
}

TEST(CommentBody, OneInkPixelSendsAnEmptyTextAndTheWholePadAsPlainBase64) {
    std::vector<std::uint8_t> pad(dulk::kLayerSize, 0);
    // Bytes whose Base64 holds "+" and "/", and a length that needs no padding; the padding case below.
    pad[0] = 0xFB;
    pad[1] = 0xFF;
    pad[2] = 0xBF;
    const std::string body = commentBody("Ann", "", pad);
    const std::string prefix = "author=Ann&text=&drawing=";
    ASSERT_EQ(body.rfind(prefix, 0), 0u);
    const std::string drawing = body.substr(prefix.size());
    // Four characters for each three bytes: 307200 characters stand for a pad of 230400 bytes,
    // which divides by 3 and so needs no "=".
    EXPECT_EQ(drawing.size(), 307200u);
    // FB FF BF splits into the six-bit values 62, 63, 62 and 63. They go out as raw "+" and "/",
    // unlike the avatar fields further down, which are percent-encoded.
    EXPECT_EQ(drawing.substr(0, 4), "+/+/");
    EXPECT_EQ(base64Decode(drawing), pad);

    // A single nonzero byte in the last place is enough to send the drawing. Seven bytes make two
    // full groups, "AAAAAAAA", and one left over, where 01 becomes "AQ==".
    std::vector<std::uint8_t> odd(7, 0);
    odd[6] = 1;
    EXPECT_EQ(commentBody("", "", odd), "author=&text=&drawing=AAAAAAAAAQ==");
}

TEST(PostedComment, CountsOnlyTheSameAuthorTextAndInkedPixels) {
    std::vector<std::uint8_t> pad(dulk::kLayerSize, 0);
    pad[10] = 1;
    pad[640 * 200] = 7;
    std::vector<std::uint8_t> sameInk(dulk::kLayerSize, 0);
    sameInk[10] = 255;  // the ink's value does not matter, only where it is
    sameInk[640 * 200] = 1;
    std::vector<std::uint8_t> moved = sameInk;
    moved[11] = 1;
    const GalleryComment posted{"Ann", "hi", "", pad};
    const std::vector<GalleryComment> listed = {
        {"Ann", "hi", "Today", sameInk}, {"Ann", "hi", "Today", moved},  {"Ann", "hi", "", {}},
        {"Ann", "hi!", "", sameInk},     {"Bo", "hi", "", sameInk},      {"Ann", "hi", "Later", sameInk},
    };
    // The first and the last row match. Their third fields, "Today" and "Later", differ from the
    // empty one in posted and are not compared; the second row fails for its one extra inked
    // pixel.
    EXPECT_EQ(countPostedComment(listed, posted), 2u);
    EXPECT_EQ(countPostedComment(listed, GalleryComment{"Ann", "hi", "", {}}), 1u);
    // An all-zero pad and an empty vector both mean no ink, so either one matches only the row
    // whose drawing is {}.
    EXPECT_EQ(countPostedComment(listed, GalleryComment{"Ann", "hi", "", std::vector<std::uint8_t>(dulk::kLayerSize, 0)}), 1u);
    EXPECT_EQ(countPostedComment({}, posted), 0u);
}

struct LimitCase {
    std::int32_t baseMs;
    std::size_t body;
    long limitMs;
};
class ExchangeLimit : public testing::TestWithParam<LimitCase> {};
// Only whole blocks of 131072 bytes count: 131071 bytes add nothing, and 307300 bytes hold two
// blocks, so 1500 becomes 3500. The last row adds 512 seconds, which puts kMaxUploadBytes at 512
// blocks.
TEST_P(ExchangeLimit, GrowsOneSecondPer128KiBSent) {
    EXPECT_EQ(exchangeLimitMs(GetParam().baseMs, GetParam().body), GetParam().limitMs);
}
INSTANTIATE_TEST_SUITE_P(Sizes, ExchangeLimit,
                         testing::Values(LimitCase{20000, 0, 20000}, LimitCase{20000, 131071, 20000},
                                         LimitCase{20000, 131072, 21000}, LimitCase{1500, 307300, 3500},
                                         LimitCase{20000, kMaxUploadBytes, 532000}));

TEST(ProfileUpdateBody, WithoutAnAvatarEndsWithAnEmptyAvatarField) {
    EXPECT_EQ(profileUpdateBody("Ann B", "I draw \xC3\xA9tudes & cats", {}),
              "username=Ann%20B&bio=I%20draw%20%C3%A9tudes%20%26%20cats&avatar=");
    // FB FF is "+/8=" in Base64, and all but the "8" must then be escaped, since a raw "+" in a
    // form body would be read as a space.
    EXPECT_EQ(profileUpdateBody("A", "", {0xFB, 0xFF}), "username=A&bio=&avatar=%2B%2F8%3D");
}

TEST(RelationshipBody, ActionAndTargetAsTheyStand) {
    EXPECT_EQ(relationshipBody("follow", std::string(64, 'a')), "action=follow&target=" + std::string(64, 'a'));
}

struct CountCase {
    const char* reply;
    std::optional<std::int32_t> count;
};
// No digits at all gives nullopt, which keeps an unreadable reply apart from a count of zero. A
// number outside the range is clamped: "-2" gives 0 and "99999999999" gives 2147483647. Reading
// stops at the first character that is no digit, so "0x10" is 0.
class CoinReply : public testing::TestWithParam<CountCase> {};
TEST_P(CoinReply, ReadsTheLeadingDecimalOrNothing) { EXPECT_EQ(readCount(GetParam().reply), GetParam().count); }
INSTANTIATE_TEST_SUITE_P(
    Replies, CoinReply,
    testing::Values(CountCase{"7", 7}, CountCase{"  +12 coins", 12}, CountCase{"-2", 0}, CountCase{"ok", std::nullopt},
                    CountCase{"", std::nullopt}, CountCase{"-", std::nullopt}, CountCase{" \t3\n", 3},
                    CountCase{"99999999999", 2147483647}, CountCase{"0x10", 0}));

struct RelationCase {
    const char* action;
    Relationship before;
    Relationship after;
};
// The braces hold followers, following and blocked, in that order. Blocking ends following but
// leaves the follower count at 3, and unblocking does not bring the following back.
class RelationshipChange : public testing::TestWithParam<RelationCase> {};
TEST_P(RelationshipChange, ChangesTheShownCreatorInPlace) {
    Relationship shown = GetParam().before;
    ASSERT_TRUE(applyRelationship(GetParam().action, shown));
    EXPECT_EQ(shown.followers, GetParam().after.followers);
    EXPECT_EQ(shown.following, GetParam().after.following);
    EXPECT_EQ(shown.blocked, GetParam().after.blocked);
}
INSTANTIATE_TEST_SUITE_P(
    Actions, RelationshipChange,
    testing::Values(RelationCase{"follow", {0, false, false}, {1, true, false}},
                    RelationCase{"unfollow", {0, false, false}, {0, false, false}},
                    RelationCase{"unfollow", {5, true, false}, {4, false, false}},
                    RelationCase{"block", {3, true, false}, {3, false, true}},
                    RelationCase{"unblock", {3, false, true}, {3, false, false}}));

TEST(RelationshipChange, AnUnknownActionChangesNothing) {
    Relationship shown{2, true, false};
    // Action names are matched with their case, so "Follow" is unknown; the false return goes with
    // an untouched struct.
    EXPECT_FALSE(applyRelationship("Follow", shown));
    EXPECT_EQ(shown.followers, 2);
    EXPECT_TRUE(shown.following);
}

struct PagingCase {
    ListingPaging before;
    ListingPaging after;
};
// Pages count from 0 and the rows fit six items to a page. With 13 items page 2 holds just the
// last one; after a removal 12 remain, page 2 would start past the end, and page 1 is shown
// instead. An empty listing stays at total 0 and does not go negative.
class RemovalPaging : public testing::TestWithParam<PagingCase> {};
TEST_P(RemovalPaging, StepsBackFromAPageThatWouldBeEmpty) {
    const ListingPaging after = pagingAfterRemoval(GetParam().before);
    EXPECT_EQ(after.page, GetParam().after.page);
    EXPECT_EQ(after.total, GetParam().after.total);
}
INSTANTIATE_TEST_SUITE_P(Pages, RemovalPaging,
                         testing::Values(PagingCase{{2, 13}, {1, 12}}, PagingCase{{0, 13}, {0, 12}},
                                         PagingCase{{1, 13}, {1, 12}}, PagingCase{{0, 0}, {0, 0}},
                                         PagingCase{{0, 1}, {0, 0}}, PagingCase{{1, 7}, {0, 6}}));

struct CodeCase {
    const char* entered;
    CodeEntry result;
    const char* code;
};
// The prefix is exactly "LINK" and a space, in upper case, while the digits may be in either case
// and come back in upper case. The output string is written only for Valid; the prefix with
// nothing after it is Empty, not Invalid.
class ConnectionCode : public testing::TestWithParam<CodeCase> {};
TEST_P(ConnectionCode, TakesTenHexDigitsAfterAnOptionalPrefix) {
    std::string code = "untouched";
    EXPECT_EQ(readConnectionCode(GetParam().entered, code), GetParam().result);
    EXPECT_EQ(code, GetParam().code);
}
INSTANTIATE_TEST_SUITE_P(
    Entries, ConnectionCode,
    testing::Values(CodeCase{"link 0a1b2c3d4e", CodeEntry::Invalid, "untouched"},
                    CodeCase{"LINK 0a1b2c3d4e", CodeEntry::Valid, "0A1B2C3D4E"},
                    CodeCase{"0A1B2C3D4E", CodeEntry::Valid, "0A1B2C3D4E"},
                    CodeCase{"0a1b2c3d4e", CodeEntry::Valid, "0A1B2C3D4E"},
                    CodeCase{"LINK0a1b2c3d4e", CodeEntry::Invalid, "untouched"},
                    CodeCase{"0a1b2c3d4", CodeEntry::Invalid, "untouched"},
                    CodeCase{"0a1b2c3d4e5", CodeEntry::Invalid, "untouched"},
                    CodeCase{"0a1b2c3d4g", CodeEntry::Invalid, "untouched"},
                    CodeCase{"0a1b2 3d4e", CodeEntry::Invalid, "untouched"},
                    CodeCase{"", CodeEntry::Empty, "untouched"}, CodeCase{"LINK ", CodeEntry::Empty, "untouched"}));

TEST(LinkHistoryMessage, IsLabelZeroCodeZeroFingerprint) {
    const std::string own(64, 'c');
    const std::vector<std::uint8_t> message = linkHistoryMessage("0A1B2C3D4E", own);
    // 31 label bytes, a zero, 10 code characters, a zero and 64 fingerprint characters make 107.
    // The zeros keep neighbouring fields from running into each other, so changing this layout
    // would invalidate signatures made over it.
    ASSERT_EQ(message.size(), 107u);
    EXPECT_EQ(std::string(message.begin(), message.begin() + 31), "tamberlino.gallery-link-hist.v1");
    EXPECT_EQ(message[31], 0);
    EXPECT_EQ(std::string(message.begin() + 32, message.begin() + 42), "0A1B2C3D4E");
    EXPECT_EQ(message[42], 0);
    EXPECT_EQ(std::string(message.begin() + 43, message.end()), own);
}

// Builds device material as the label followed by entries. Each well-formed entry is a first byte,
// a length byte and that many value bytes, as in {6, 3, 1, 2, 3}.
base::SecretBytes materialOf(const std::vector<std::vector<std::uint8_t>>& entries) {
    base::SecretBytes material(dulk::kDeviceMaterialLabel.begin(), dulk::kDeviceMaterialLabel.end());
    for (const auto& e : entries) material.insert(material.end(), e.begin(), e.end());
    return material;
}

TEST(CandidateMaterials, OneEntryIsItsOwnOnlyCandidate) {
    const auto material = materialOf({{6, 3, 1, 2, 3}});
    EXPECT_EQ(candidateMaterials(material), std::vector<base::SecretBytes>{material});
}

// The whole material comes first, in the place of the empty mask 0. From there the index is the
// mask, with a as bit 0, b as bit 1 and c as bit 2: index 5 is binary 101, so a and c, still in
// their original order.
TEST(CandidateMaterials, ThreeEntriesAddTheSixProperSubsetsByBitMask) {
    const std::vector<std::uint8_t> a{1, 1, 0xA}, b{2, 2, 0xB, 0xB}, c{3, 0};
    const auto candidates = candidateMaterials(materialOf({a, b, c}));
    ASSERT_EQ(candidates.size(), 7u);
    EXPECT_EQ(candidates[0], materialOf({a, b, c}));
    EXPECT_EQ(candidates[1], materialOf({a}));
    EXPECT_EQ(candidates[2], materialOf({b}));
    EXPECT_EQ(candidates[3], materialOf({a, b}));
    EXPECT_EQ(candidates[4], materialOf({c}));
    EXPECT_EQ(candidates[5], materialOf({a, c}));
    EXPECT_EQ(candidates[6], materialOf({b, c}));
}

TEST(CandidateMaterials, FiveEntriesOrAMalformedTailGiveOnlyTheMaterial) {
    const std::vector<std::uint8_t> e{1, 0};
    // Four entries are the most that are split up, giving 2^4 - 1 = 15 candidates; a fifth does
    // not give 31 but falls back to the material alone.
    EXPECT_EQ(candidateMaterials(materialOf({e, e, e, e, e})).size(), 1u);
    EXPECT_EQ(candidateMaterials(materialOf({e, e, e, e})).size(), 15u);
    // The second entry announces five value bytes and has one, so even the sound entry before it
    // is not split off.
    EXPECT_EQ(candidateMaterials(materialOf({e, {2, 5, 1}})).size(), 1u);
}

TEST(LinkIdentityFileName, ExactlyFortyEightCharactersWithPrefixAndSuffix) {
    const std::string salt(32, 'A');
    // 12 characters of prefix, 32 of salt and 4 of suffix make 48. The "v3" and ".bim" names below
    // have that length too, so only the comparison of prefix and suffix can reject them.
    EXPECT_TRUE(isLinkIdentityFileName("identity-v2-" + salt + ".bin"));
    EXPECT_FALSE(isLinkIdentityFileName("identity-v2-" + salt.substr(1) + ".bin"));
    EXPECT_FALSE(isLinkIdentityFileName("identity-v2-" + salt + "A.bin"));
    EXPECT_FALSE(isLinkIdentityFileName("identity-v2-" + salt + ".bin.bak"));
    EXPECT_FALSE(isLinkIdentityFileName("identity-v3-" + salt + ".bin"));
    EXPECT_FALSE(isLinkIdentityFileName("identity-v2-" + salt + ".bim"));
}

TEST(LinkBody, CodeThenHistoryJoinedByDots) {
    EXPECT_EQ(linkBody("0A1B2C3D4E", {}, {}), "code=0A1B2C3D4E");
    EXPECT_EQ(linkBody("0A1B2C3D4E", {"AA", "BB"}, {}), "code=0A1B2C3D4E&history=AA.BB");
    // Only a JPEG avatar rides along, as percent-encoded Base64.
    EXPECT_EQ(linkBody("C", {}, {0xFF, 0xD8, 0xFF}), "code=C&avatar=%2F9j%2F");
    // These are the first bytes of a PNG. The avatar field is dropped altogether here, whereas
    // profileUpdateBody sends it empty when there is no picture.
    EXPECT_EQ(linkBody("C", {}, {0x89, 0x50, 0x4E}), "code=C");
}

// Identity files of one device, made the way start-up makes them: each start in a folder without a
// file of this device writes a new one.
class LinkHistoryFiles : public testing::Test {
protected:
    std::string folder() const { return temp_.path().string(); }
    // Goes by the prefix alone, so it also lists names that isLinkIdentityFileName would reject.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& name : temp_.entries()) {
            if (name.rfind("identity-v2-", 0) == 0) found.push_back(name);
        }
        return found;
    }
    // Adds one more identity file of this device and returns its public identity.
    dulk::PublicIdentity addIdentity() {
        // The present files are renamed so that the loader finds none of this device and writes a
        // fresh one, and they get their names back only after the load. Without this, the loader
        // would have an existing identity to return and no second file would appear.
        const auto before = names();
        for (const auto& name : before) std::filesystem::rename(temp_.file(name), temp_.file(name + ".aside"));
        LoadedIdentity loaded;
        std::string line;
        EXPECT_TRUE(loadIdentityFiles(folder(), loaded, line)) << line;
        for (const auto& name : before) std::filesystem::rename(temp_.file(name + ".aside"), temp_.file(name));
        return loaded.identity.publicIdentity;
    }
    base::SecretBytes material() const {
        base::SecretBytes m;
        // The ASSERT macros contain a plain return and cannot stand in a function that returns a
        // value, so the helpers here use EXPECT and carry on after a failure.
        EXPECT_TRUE(getDeviceMaterial(folder(), m));
        return m;
    }

    testsupport::TempFolder temp_;
};

// An entry is 192 hex characters for 96 bytes: the 32-byte public key, then the 64-byte signature.
// keyHex is filled in before the signature is checked, so it is set even when the result is false,
// but not when the length is wrong.
bool verifies(const std::string& entry, const std::vector<std::uint8_t>& message, std::string& keyHex) {
    if (entry.size() != 192) return false;
    keyHex = entry.substr(0, 64);
    std::vector<std::uint8_t> raw(96);
    for (std::size_t i = 0; i < 96; ++i) raw[i] = static_cast<std::uint8_t>(std::stoul(entry.substr(2 * i, 2), nullptr, 16));
    // sodium_init returns 1 when the library is already initialised, so only a negative value is a
    // failure.
    return sodium_init() >= 0 &&
        crypto_sign_verify_detached(raw.data() + 32, message.data(), message.size(), raw.data()) == 0;
}

TEST_F(LinkHistoryFiles, OnlyTheOwnIdentityGivesNoHistory) {
    const dulk::PublicIdentity own = addIdentity();
    // The folder does hold one identity file, but it is the own one, which needs no proof from
    // itself.
    EXPECT_TRUE(linkHistory(folder(), material(), "0A1B2C3D4E", own).empty());
}

TEST_F(LinkHistoryFiles, EachOtherIdentitySignsOnceUnderItsOwnKey) {
    const dulk::PublicIdentity own = addIdentity();
    const dulk::PublicIdentity first = addIdentity();
    const dulk::PublicIdentity second = addIdentity();
    // A copy of an earlier identity under another valid name, and names the link never opens.
    const auto all = names();
    std::string firstName;
    // The file names do not tell which identity is inside, so each file is opened with the device
    // material and its public key compared.
    for (const auto& name : all) {
        dulk::SigningIdentity probe{};
        if (loadEncryptedIdentity(temp_.file(name), material(), probe) &&
            probe.publicIdentity.publicKey == first.publicKey) firstName = name;
    }
    ASSERT_FALSE(firstName.empty());
    std::filesystem::copy_file(temp_.file(firstName), temp_.file("identity-v2-" + std::string(32, '0') + ".bin"));

    const std::vector<std::string> history = linkHistory(folder(), material(), "0A1B2C3D4E", own);
    // Four files are present: the own identity, two others and the copy. The own one is left out
    // and the copy must not add a second entry for the same key.
    ASSERT_EQ(history.size(), 2u);
    // The signed message names the own fingerprint, while each signature is made with another
    // identity's key; that ties the older key to the present one for this code only.
    const auto message = linkHistoryMessage("0A1B2C3D4E", dulk::identityFingerprint(own));
    std::vector<std::string> keys;
    for (const auto& entry : history) {
        std::string key;
        EXPECT_TRUE(verifies(entry, message, key)) << entry;
        EXPECT_EQ(entry.find_first_not_of("0123456789ABCDEF"), std::string::npos);
        keys.push_back(key);
    }
    // Both lists are sorted because the order of the entries is not part of what is checked here.
    std::sort(keys.begin(), keys.end());
    std::vector<std::string> expected{hexEncode(first.publicKey), hexEncode(second.publicKey)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(keys, expected);
}

TEST_F(LinkHistoryFiles, FilesUnderOtherNamesAreNeverOpened) {
    const dulk::PublicIdentity own = addIdentity();
    addIdentity();
    std::string other;
    for (const auto& name : names()) {
        dulk::SigningIdentity probe{};
        if (loadEncryptedIdentity(temp_.file(name), material(), probe) &&
            probe.publicIdentity.publicKey != own.publicKey) other = name;
    }
    ASSERT_FALSE(other.empty());
    // Cuts off the four characters of ".bin". The renamed files then have a salt of 31 characters,
    // a salt of 33, and an extra ending, each with its content unchanged.
    const std::string stem = other.substr(0, other.size() - 4);
    for (const std::string& renamed : {stem.substr(0, stem.size() - 1) + ".bin", stem + "0.bin", other + ".bak"}) {
        SCOPED_TRACE(renamed);
        std::filesystem::rename(temp_.file(other), temp_.file(renamed));
        EXPECT_TRUE(linkHistory(folder(), material(), "0A1B2C3D4E", own).empty());
        std::filesystem::rename(temp_.file(renamed), temp_.file(other));
    }
    // With its proper name back the same file yields an entry, which shows that the names alone
    // caused the empty results above.
    EXPECT_EQ(linkHistory(folder(), material(), "0A1B2C3D4E", own).size(), 1u);
}

TEST_F(LinkHistoryFiles, StopsAfterSixteenEntries) {
    const dulk::PublicIdentity own = addIdentity();
    // Together with the own identity this makes 18 files, 17 of which could sign, one more than
    // the limit.
    for (int i = 0; i < 17; ++i) addIdentity();
    EXPECT_EQ(linkHistory(folder(), material(), "0A1B2C3D4E", own).size(), 16u);
}

TEST(ChannelUpload, PathCarriesTheSlugOfTheButton) {
    // The slug is what follows "tamberlino:channel/" in the button's target; its label plays no
    // part. The path lacks the "/pelmora" in front of it that the exchange tests see at the
    // service.
    EXPECT_EQ(uploadPath({"Art", "tamberlino:channel/art"}), "/api/wickmeres?channel=art");
    EXPECT_EQ(channelSlug({"Misc", "tamberlino:channel/misc-2"}), "misc-2");
}

TEST(PostedCopy, StampsTheUserAsEditorWithTheLockAndTime) {
    dulk::Metadata m;
    m.authorName = "Original";
    m.editorName = "Someone";
    dulk::PublicIdentity me{};
    me.publicKey[0] = 7;
    me.deviceTag[0] = 9;
    stampPostedCopy(m, "Ann", "0123456789ABCDEF", me, true, 1234);
    EXPECT_EQ(m.editorName, "Ann");
    EXPECT_EQ(m.editorId, "0123456789ABCDEF");
    EXPECT_EQ(m.editorIdentity.publicKey, me.publicKey);
    EXPECT_EQ(m.editorIdentity.deviceTag, me.deviceTag);
    EXPECT_TRUE(m.locked);
    EXPECT_EQ(m.modifiedAt, 1234u);
    EXPECT_EQ(m.authorName, "Original");
    // The copy is already locked from the first call, so this shows that the flag is assigned both
    // ways and not merely switched on.
    stampPostedCopy(m, "Ann", "0123456789ABCDEF", me, false, 1234);
    EXPECT_FALSE(m.locked);
}

// The result is an index, and a missing id gives the number of rows, here 2, so a caller must
// compare it with the size before using it. The local Row shows that a galleryId member is all a
// row needs.
TEST(GalleryEntry, FoundByIdOrPastTheEnd) {
    struct Row {
        std::string galleryId;
    };
    const std::vector<Row> rows{{"a"}, {"b"}};
    EXPECT_EQ(findGalleryEntry(rows, "b"), 1u);
    EXPECT_EQ(findGalleryEntry(rows, "c"), 2u);
}

}  // namespace

namespace {

class UploadFile : public testing::Test {
protected:
    std::string path() const { return temp_.file(".gallery-upload-0123456789ABCDEF.dulk"); }
    testsupport::TempFolder temp_;
};

// The stream is a temporary that closes at the end of its statement, so the content is written out
// before takeUploadFile opens the file.
TEST_F(UploadFile, IsReadWholeAndRemoved) {
    { std::ofstream(path(), std::ios::binary) << "DULK signed"; }
    std::vector<std::uint8_t> bytes;
    std::string failure;
    ASSERT_TRUE(takeUploadFile(path(), bytes, failure)) << failure;
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "DULK signed");
    EXPECT_TRUE(temp_.entries().empty());
}

TEST_F(UploadFile, EveryFailureSaysWhyAndLeavesNoFile) {
    struct Case {
        const char* what;
        std::uintmax_t size;  // made sparse; 0 with create false: no file at all
        bool create;
        const char* failure;
    };
    for (const Case c : {Case{"missing", 0, false, "Could not read signed Tamberlino"},
                         Case{"empty", 0, true, "Tamberlino is too large to send to Gallery"},
                         Case{"one past 64 MiB", 67108865, true, "Tamberlino is too large to send to Gallery"}}) {
        SCOPED_TRACE(c.what);
        if (c.create) {
            std::ofstream(path(), std::ios::binary).close();
            std::filesystem::resize_file(path(), c.size);
        }
        // Filled beforehand so that the comparison below can tell an untouched output from one
        // that was cleared or partly read.
        std::vector<std::uint8_t> bytes{1, 2, 3};
        std::string failure;
        EXPECT_FALSE(takeUploadFile(path(), bytes, failure));
        EXPECT_EQ(failure, c.failure);
        EXPECT_EQ(bytes, (std::vector<std::uint8_t>{1, 2, 3}));
        EXPECT_TRUE(temp_.entries().empty());
    }
}

// The limit is inclusive: 64 * 1048576 = 67108864 bytes pass, and the case above with one byte
// more is refused.
TEST_F(UploadFile, ExactlySixtyFourMebibytesIsSent) {
    std::ofstream(path(), std::ios::binary).close();
    std::filesystem::resize_file(path(), 67108864);
    std::vector<std::uint8_t> bytes;
    std::string failure;
    ASSERT_TRUE(takeUploadFile(path(), bytes, failure)) << failure;
    EXPECT_EQ(bytes.size(), 67108864u);
    EXPECT_TRUE(temp_.entries().empty());
}

}  // namespace

namespace {

bool wiped(const dulk::SigningIdentity& identity) {
    return std::all_of(identity.secretKey.begin(), identity.secretKey.end(), [](std::uint8_t b) { return b == 0; });
}

TEST(HistoryEntry, WipesTheSecretKeyOnEveryPath) {
    const auto message = gallery_forms::linkHistoryMessage("0A1B2C3D4E", std::string(64, 'c'));
    std::vector<std::string> taken;
    // This first call has to succeed, because it leaves the fingerprint in taken that the "already
    // taken" case below, built from the same fixed identity, runs into.
    dulk::SigningIdentity first = testsupport::fixedIdentity(4);
    const std::string firstFingerprint = dulk::identityFingerprint(first.publicIdentity);
    const auto entry = gallery_forms::historyEntry(first, message, std::string(64, 'c'), taken);
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->size(), 192u);
    EXPECT_TRUE(wiped(first));
    EXPECT_EQ(taken, std::vector<std::string>{firstFingerprint});

    struct Case {
        const char* what;
        dulk::SigningIdentity identity;
        std::string own;
    };
    dulk::SigningIdentity broken = testsupport::fixedIdentity(5);
    // In libsodium's 64-byte Ed25519 secret key the second half repeats the public key, and byte
    // 40 lies in that half.
    broken.secretKey[40] ^= 1;  // the halves no longer belong together: signing refuses
    // Each case is copied out of the list, whose elements are const, because historyEntry
    // overwrites the key of the identity it is handed.
    for (Case c : {Case{"already taken", testsupport::fixedIdentity(4), std::string(64, 'c')},
                   Case{"the own identity", testsupport::fixedIdentity(6),
                        dulk::identityFingerprint(testsupport::fixedIdentity(6).publicIdentity)},
                   Case{"cannot sign", broken, std::string(64, 'c')}}) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(gallery_forms::historyEntry(c.identity, message, c.own, taken).has_value());
        EXPECT_TRUE(wiped(c.identity));
        // A refused identity is not recorded, not even the one that got as far as signing, so
        // taken still holds only the first fingerprint.
        EXPECT_EQ(taken.size(), 1u);
    }
}

}  // namespace
