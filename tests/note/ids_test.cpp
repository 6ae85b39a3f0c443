/*
 * Pins the labels and the values derived from them, so that a change to a label, to the order of
 * the inputs or to the output form shows up as a different text. The inputs are short counting
 * patterns built by the helpers, and the results are compared with fixed golden values. Further
 * tests cover what the identity functions return when half of an identity is absent, and which of
 * them depend on the device tag.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "base/text.h"
#include "note/ids.h"
#include "note/labels.h"

// Expected values were computed independently with Python's hashlib and hmac modules from the label
// bytes and the inputs below.

namespace {

std::array<std::uint8_t, 32> keyBytes() {
    std::array<std::uint8_t, 32> key{};
    for (int i = 0; i < 32; ++i) key[i] = static_cast<std::uint8_t>(i);
    return key;
}

// Runs from 40 to 4F and so shares no byte with keyBytes, which runs from 00 to 1F.
std::array<std::uint8_t, 16> valueBytes() {
    std::array<std::uint8_t, 16> value{};
    for (int i = 0; i < 16; ++i) value[i] = static_cast<std::uint8_t>(0x40 + i);
    return value;
}

// Public key 01..20, device tag A0..AF (or B0..BF).
dulk::PublicIdentity identity(std::uint8_t tagStart = 0xA0) {
    dulk::PublicIdentity id;
    for (int i = 0; i < 32; ++i) id.publicKey[i] = static_cast<std::uint8_t>(1 + i);
    for (int i = 0; i < 16; ++i) id.deviceTag[i] = static_cast<std::uint8_t>(tagStart + i);
    return id;
}

template <std::size_t N>
std::string hex(const std::array<std::uint8_t, N>& bytes) {
    // N is deduced from the array, so a 16-byte tag gives 32 digits and a 32-byte key gives 64.
    return base::hexText(bytes.data(), N, false);
}

struct LabelCase {
    std::string_view label;
    // Includes the closing zero byte when terminated is true: the 18 characters of the wkid label
    // make 19.
    std::size_t length;
    std::string_view text;
    bool terminated;
};

TEST(Labels, EachHasItsExactBytes) {
    const LabelCase labels[] = {
        {dulk::kNewIdLabel, 19, "tamberlino.wkid.v1", true},
        {dulk::kIdentityIdLabel, 26, "tamberlino.identity-id.v1", true},
        {dulk::kFingerprintLabel, 26, "tamberlino.fingerprint.v1", true},
        {dulk::kDeviceTagLabel, 25, "tamberlino.device-tag.v1", true},
        {dulk::kWrapKeyLabel, 28, "tamberlino.identity-wrap.v1", true},
        {dulk::kSignatureLabel, 36, "tamberlino.public-note-signature.v1", true},
        {dulk::kDeviceMaterialLabel, 34, "tamberlino.device-material-key.v1", true},
        {dulk::kGalleryRequestLabel, 29, "tamberlino.gallery-request.v1", false},
        {dulk::kLinkHistoryLabel, 31, "tamberlino.gallery-link-hist.v1", false},
    };
    // Two equal labels would collapse into one entry and make the set smaller than the table.
    // Distinct labels keep results for different purposes apart even when the remaining input is
    // the same.
    std::set<std::string_view> distinct;
    for (const LabelCase& c : labels) {
        EXPECT_EQ(c.label.size(), c.length) << c.text;
        const std::size_t textLength = c.terminated ? c.length - 1 : c.length;
        EXPECT_EQ(c.label.substr(0, textLength), c.text);
        EXPECT_EQ(c.label.back() == '\0', c.terminated) << c.text;
        // A zero inside the text would make the closing one ambiguous as the end of the label.
        EXPECT_EQ(c.label.substr(0, textLength).find('\0'), std::string_view::npos) << c.text;
        distinct.insert(c.label);
    }
    EXPECT_EQ(distinct.size(), std::size(labels));
}

TEST(DeriveWkid, FreshMatchesGoldenValues) {
    EXPECT_EQ(dulk::deriveWkid(keyBytes(), valueBytes(), "note"), "4D963C58CDE33CDB");
    EXPECT_EQ(dulk::deriveWkid(keyBytes(), valueBytes(), "spinoff"), "076DCF0E34AEB9C1");
    // An empty purpose is valid input and has a value of its own, unlike an absent identity, which
    // gives an empty text.
    EXPECT_EQ(dulk::deriveWkid(keyBytes(), valueBytes(), ""), "D595EF4955E93253");
    // The zero byte after the purpose keeps a word and its prefix apart.
    EXPECT_EQ(dulk::deriveWkid(keyBytes(), valueBytes(), "no"), "8A01866A8C29D7EC");
}

TEST(DeriveWkid, FromIdentityMatchesGoldenValue) {
    EXPECT_EQ(dulk::deriveWkid(identity()), "6EF7241E3818FC33");
}

TEST(IdentityFingerprint, MatchesGoldenValue) {
    EXPECT_EQ(dulk::identityFingerprint(identity()),
              "a2c1a5bedf573a17419c72080ebad4c6c728e50d9449de9a59d9df0daf9158c8");
}

// The fingerprint depends on the public key and not on the device tag, while the wkid changes with
// the tag. One key used with two tags therefore has one fingerprint and two wkids.
TEST(Identity, SameKeyWithAnotherTagKeepsTheFingerprintButNotTheWkid) {
    EXPECT_EQ(dulk::identityFingerprint(identity(0xA0)), dulk::identityFingerprint(identity(0xB0)));
    EXPECT_EQ(dulk::deriveWkid(identity(0xB0)), "6CF4B03572269A8F");
    EXPECT_NE(dulk::deriveWkid(identity(0xA0)), dulk::deriveWkid(identity(0xB0)));
}

TEST(Identity, AbsentIdentityHasNoWkidAndNoFingerprint) {
    dulk::PublicIdentity noTag = identity();
    noTag.deviceTag = {};
    dulk::PublicIdentity noKey = identity();
    noKey.publicKey = {};
    // Either half being all zeros is enough to make the identity absent. Callers then get an empty
    // text and not a hash of the zeros, so they must be ready for an empty result.
    for (const dulk::PublicIdentity& absent : {noTag, noKey, dulk::PublicIdentity{}}) {
        EXPECT_FALSE(dulk::hasPublicIdentity(absent));
        EXPECT_EQ(dulk::deriveWkid(absent), "");
        EXPECT_EQ(dulk::identityFingerprint(absent), "");
    }
    // One nonzero byte in each half is enough. They sit at the last place of the key and the first
    // of the tag, so a test of just the first or just the last byte of both arrays would fail
    // here.
    dulk::PublicIdentity oneByteEach;
    oneByteEach.publicKey[31] = 1;
    oneByteEach.deviceTag[0] = 1;
    EXPECT_TRUE(dulk::hasPublicIdentity(oneByteEach));
}

TEST(DeriveDeviceTag, MatchesGoldenValues) {
    // Empty material is accepted and gives a full 16-byte tag, not an error or a tag of zeros.
    EXPECT_EQ(hex(dulk::deriveDeviceTag({})), "3883eff77860ae29268d029c2dd7b770");
    const std::string text = "machine-material";
    const std::vector<std::uint8_t> material(text.begin(), text.end());
    EXPECT_EQ(hex(dulk::deriveDeviceTag(material)), "0a0238e8d899fc2b388172e9cecb1a21");
}

TEST(DeriveDeviceWrapKey, MatchesGoldenValues) {
    // The salt runs from 10 to 1F. The same material as in the tag test is used below, but the
    // result is a 32-byte key.
    std::array<std::uint8_t, 16> salt{};
    for (int i = 0; i < 16; ++i) salt[i] = static_cast<std::uint8_t>(0x10 + i);
    const std::string text = "machine-material";
    const std::vector<std::uint8_t> material(text.begin(), text.end());
    EXPECT_EQ(hex(dulk::deriveDeviceWrapKey(material, salt)),
              "83c4430e668edc6d5200ec87466051b00cff7ceb459ee40a9eef4d94b7e54062");
    // With no material the key still depends on the salt argument being given, and the derivation
    // must not refuse it.
    EXPECT_EQ(hex(dulk::deriveDeviceWrapKey({}, salt)),
              "2218a9c1df1af920d5f8847ca060b2ab4c307ef72dfd18fbcbaa968185f47ad5");
}

}  // namespace
