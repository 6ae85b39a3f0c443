/*
 * Derives a note's and a person's identifiers, and the tag and wrapping key bound to a device.
 * Each derivation starts its hashed bytes with its own label, so equal input in two of them does
 * not mean equal output. The results depend on the arguments alone, and changing the order or
 * length of the hashed fields changes every value derived that way.
 */
#include "note/ids.h"

#include <algorithm>

#include <sodium.h>

#include "base/text.h"

#include "note/hash.h"
#include "note/labels.h"

namespace dulk {

namespace {

template <std::size_t N>
bool allZero(const std::array<std::uint8_t, N>& bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

// Hashes the view's full size, so a label's terminating zero goes in too.
void feed(Sha256& hash, std::string_view text) { hash.update(text.data(), text.size()); }

}  // namespace

bool hasPublicIdentity(const PublicIdentity& identity) {
    return !allZero(identity.publicKey) && !allZero(identity.deviceTag);
}

std::string deriveWkid(const std::array<std::uint8_t, 32>& key, const std::array<std::uint8_t, 16>& value,
                       std::string_view purpose) {
    std::vector<std::uint8_t> message;
    // With the purpose "note" the message is 19 + 4 + 1 + 16 = 40 bytes.
    message.reserve(kNewIdLabel.size() + purpose.size() + 1 + value.size());
    message.insert(message.end(), kNewIdLabel.begin(), kNewIdLabel.end());
    message.insert(message.end(), purpose.begin(), purpose.end());
    message.push_back(0);
    message.insert(message.end(), value.begin(), value.end());
    const Digest mac = hmacSha256(key, message.data(), message.size());
    return base::hexText(mac.data(), 8, true);
}

std::string deriveWkid(const PublicIdentity& identity) {
    if (!hasPublicIdentity(identity)) return {};
    Sha256 hash;
    feed(hash, kIdentityIdLabel);
    hash.update(identity.publicKey.data(), identity.publicKey.size());
    // The device tag is part of the ID, so one public key on two devices gives two WKIDs, while
    // identityFingerprint leaves the tag out and stays the same.
    hash.update(identity.deviceTag.data(), identity.deviceTag.size());
    const Digest digest = hash.finish();
    return base::hexText(digest.data(), 8, true);
}

std::string identityFingerprint(const PublicIdentity& identity) {
    if (!hasPublicIdentity(identity)) return {};
    Sha256 hash;
    feed(hash, kFingerprintLabel);
    hash.update(identity.publicKey.data(), identity.publicKey.size());
    const Digest digest = hash.finish();
    return base::hexText(digest.data(), digest.size(), false);
}

std::array<std::uint8_t, 16> deriveDeviceTag(std::span<const std::uint8_t> material) {
    Sha256 hash;
    feed(hash, kDeviceTagLabel);
    hash.update(material.data(), material.size());
    const Digest digest = hash.finish();
    std::array<std::uint8_t, 16> tag{};
    std::copy_n(digest.begin(), tag.size(), tag.begin());
    return tag;
}

std::array<std::uint8_t, 32> deriveDeviceWrapKey(std::span<const std::uint8_t> material,
                                                 const std::array<std::uint8_t, 16>& salt) {
    // hmacSha256 takes a key of exactly 32 bytes, so material of any length is first hashed down
    // to that size.
    Sha256 hash;
    feed(hash, kWrapKeyLabel);
    hash.update(material.data(), material.size());
    Digest intermediate = hash.finish();
    std::vector<std::uint8_t> message(kWrapKeyLabel.begin(), kWrapKeyLabel.end());
    message.insert(message.end(), salt.begin(), salt.end());
    const Digest key = hmacSha256(intermediate, message.data(), message.size());
    // Together with a salt the intermediate digest yields the wrap key, so it is wiped before
    // returning.
    sodium_memzero(intermediate.data(), intermediate.size());
    return key;
}

}  // namespace dulk
