/*
 * These helpers turn gallery data into request bodies and read or adjust what the screens show.
 * They work on their arguments and hold no state; linkHistory and takeUploadFile also reach files.
 * For linking, readConnectionCode normalises the code, linkHistory signs it with each older
 * identity it can open, and linkBody joins code and proofs. The same normalised code must go to
 * both, because the signatures cover it.
 */
#include "gallery/forms.h"

#include <sodium.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <new>

#include "gallery/encoding.h"
#include "gallery/identity_file.h"
#include "note/ids.h"
#include "note/labels.h"
#include "note/signing.h"

namespace gallery_forms {

namespace {

constexpr std::string_view kCodePrefix = "LINK ";
constexpr std::size_t kCodeLength = 10;
constexpr std::string_view kIdentityPrefix = "identity-v2-";
constexpr std::string_view kIdentitySuffix = ".bin";
// The prefix takes 12 characters and the suffix 4, leaving 32 between them that
// isLinkIdentityFileName does not inspect.
constexpr std::size_t kIdentityNameLength = 48;

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Looks at the JPEG start bytes and the 256 KiB limit, not at the rest of the picture. linkBody
// leaves out an avatar that does not pass.
bool isJpegAvatar(const std::vector<std::uint8_t>& avatar) {
    return avatar.size() >= 3 && avatar.size() <= 262144 && avatar[0] == 0xFF && avatar[1] == 0xD8 &&
        avatar[2] == 0xFF;
}

// The entries of a device material after its label, or nothing when it does not read as such.
std::optional<std::vector<base::SecretBytes>> materialEntries(const base::SecretBytes& material) {
    const std::size_t label = dulk::kDeviceMaterialLabel.size();
    if (material.size() < label) return std::nullopt;
    std::vector<base::SecretBytes> entries;
    // A material that ends right after the label gives an empty list, which differs from the
    // nothing returned for a cut-off entry.
    std::size_t at = label;
    while (at < material.size()) {
        // An entry is one byte that is not interpreted here, a length byte and that many data
        // bytes. A length of 6 therefore takes 8 bytes. This check also keeps the subtraction of 2
        // below from wrapping.
        if (material.size() - at < 2) return std::nullopt;
        const std::size_t length = material[at + 1];
        if (material.size() - at - 2 < length) return std::nullopt;
        // The two leading bytes stay with the entry, so candidateMaterials can join entries again
        // without rebuilding them.
        entries.emplace_back(material.begin() + static_cast<std::ptrdiff_t>(at),
                             material.begin() + static_cast<std::ptrdiff_t>(at + 2 + length));
        at += 2 + length;
    }
    return entries;
}

}  // namespace

bool hasInk(const std::vector<std::uint8_t>& drawing) {
    return std::any_of(drawing.begin(), drawing.end(), [](std::uint8_t b) { return b != 0; });
}

// Duplicates each add to the count. Drawings are compared as ink or no ink per byte, so 1 matches
// 255. When either side has no ink, both must have none, which makes an empty drawing equal to an
// all-zero one.
std::size_t countPostedComment(const std::vector<GalleryComment>& list, const GalleryComment& posted) {
    const bool postedInk = hasInk(posted.drawing);
    return static_cast<std::size_t>(std::count_if(list.begin(), list.end(), [&](const GalleryComment& listed) {
        if (listed.author != posted.author || listed.text != posted.text) return false;
        if (!hasInk(listed.drawing) || !postedInk) return hasInk(listed.drawing) == postedInk;
        return listed.drawing.size() == posted.drawing.size() &&
               std::equal(listed.drawing.begin(), listed.drawing.end(), posted.drawing.begin(),
                          [](std::uint8_t a, std::uint8_t b) { return (a != 0) == (b != 0); });
    }));
}

// Adds a second for each full 131072 bytes: a base of 10000 ms and a body of 300000 bytes give
// 12000 ms. A smaller body adds nothing.
long exchangeLimitMs(std::int32_t baseMs, std::size_t bodyBytes) {
    constexpr std::size_t kBytesPerSecond = 131072;
    return static_cast<long>(baseMs) + static_cast<long>(bodyBytes / kBytesPerSecond) * 1000;
}

// Author and text are escaped so that "&" or "=" inside them cannot end a field. The drawing field
// is absent when there is no ink.
std::string commentBody(const std::string& author, const std::string& text, const std::vector<std::uint8_t>& drawing) {
    std::string body = "author=" + percentEncode(author) + "&text=" + percentEncode(text);
    // Base64's "+", "/" and "=" go out as they are: the service reads the field as Base64 text.
    if (hasInk(drawing)) body += "&drawing=" + base64Encode(drawing);
    return body;
}

std::string relationshipBody(const std::string& action, const std::string& fingerprint) {
    return "action=" + action + "&target=" + fingerprint;
}

// The avatar field is sent even when empty, while linkBody omits it. Its Base64 is percent encoded
// here, so "+" travels as %2B.
std::string profileUpdateBody(const std::string& name, const std::string& bio,
                              const std::vector<std::uint8_t>& avatar) {
    return "username=" + percentEncode(name) + "&bio=" + percentEncode(bio) +
        "&avatar=" + percentEncode(avatar.empty() ? std::string() : base64Encode(avatar));
}

// Reads leading blanks, an optional sign and digits, and ignores what follows: "12 abc" gives 12
// and "-5" gives 0. Text without digits gives nothing, so it can be told from a real 0.
std::optional<std::int32_t> readCount(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    std::int64_t value = 0;
    bool digits = false;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        digits = true;
        // Capping at each step keeps the next multiplication within 64 bits, however many digits
        // follow.
        value = std::min<std::int64_t>(value * 10 + (text[at] - '0'), INT32_MAX);
    }
    if (!digits) return std::nullopt;
    return negative ? 0 : static_cast<std::int32_t>(value);
}

// An unknown action returns false and changes nothing. Blocking also ends following but leaves the
// follower count alone, and unblocking does not restore following.
bool applyRelationship(const std::string& action, Relationship& shown) {
    if (action == "follow") {
        if (shown.followers < INT32_MAX) ++shown.followers;
        shown.following = true;
    } else if (action == "unfollow") {
        shown.followers = std::max(shown.followers - 1, 0);
        shown.following = false;
    } else if (action == "block") {
        shown.following = false;
        shown.blocked = true;
    } else if (action == "unblock") {
        shown.blocked = false;
    } else {
        return false;
    }
    return true;
}

ListingPaging pagingAfterRemoval(ListingPaging paging) {
    if (paging.total > 0) --paging.total;
    // Pages count from 0 and hold 6 entries. On page 2 with 13 entries, a removal leaves 12; 2 * 6
    // >= 12 means the page is now empty, so page 1 is shown.
    if (paging.page > 0 && static_cast<std::int64_t>(paging.page) * 6 >= paging.total) --paging.page;
    return paging;
}

// The prefix is optional and must be in upper case. "LINK 12ab34cd5e" stores "12AB34CD5E", while
// the prefix alone counts as Empty. The output code is written only for a Valid entry.
CodeEntry readConnectionCode(const std::string& entered, std::string& code) {
    std::string rest = entered.rfind(kCodePrefix, 0) == 0 ? entered.substr(kCodePrefix.size()) : entered;
    if (rest.empty()) return CodeEntry::Empty;
    if (rest.size() != kCodeLength || !std::all_of(rest.begin(), rest.end(), isHexDigit)) return CodeEntry::Invalid;
    std::transform(rest.begin(), rest.end(), rest.begin(),
                   [](char c) { return c >= 'a' && c <= 'f' ? static_cast<char>(c - 'a' + 'A') : c; });
    code = rest;
    return CodeEntry::Valid;
}

// The zero bytes mark where the label and the code end, so characters cannot move between fields
// and give the same message. The signatures cover these exact bytes, so order and separators must
// stay.
std::vector<std::uint8_t> linkHistoryMessage(const std::string& code, const std::string& ownFingerprint) {
    std::vector<std::uint8_t> message(dulk::kLinkHistoryLabel.begin(), dulk::kLinkHistoryLabel.end());
    message.push_back(0);
    message.insert(message.end(), code.begin(), code.end());
    message.push_back(0);
    message.insert(message.end(), ownFingerprint.begin(), ownFingerprint.end());
    return message;
}

// The whole material comes first, then each smaller non-empty choice of its entries in their
// original order. Three entries make all = 7, so masks 1 to 6 add six candidates; mask 5 takes
// entries 0 and 2. With the limit of four entries there are at most 15. A material that cannot be
// split yields just itself.
std::vector<base::SecretBytes> candidateMaterials(const base::SecretBytes& material) {
    std::vector<base::SecretBytes> candidates{material};
    const auto entries = materialEntries(material);
    if (!entries || entries->size() < 2 || entries->size() > 4) return candidates;
    const unsigned all = (1u << entries->size()) - 1;
    for (unsigned mask = 1; mask < all; ++mask) {
        base::SecretBytes candidate(dulk::kDeviceMaterialLabel.begin(), dulk::kDeviceMaterialLabel.end());
        for (std::size_t i = 0; i < entries->size(); ++i) {
            if ((mask & (1u << i)) != 0) candidate.insert(candidate.end(), (*entries)[i].begin(), (*entries)[i].end());
        }
        candidates.push_back(std::move(candidate));
    }
    return candidates;
}

// The length test comes first, so the suffix position cannot wrap below zero for a short name.
bool isLinkIdentityFileName(std::string_view name) {
    return name.size() == kIdentityNameLength && name.substr(0, kIdentityPrefix.size()) == kIdentityPrefix &&
        name.substr(name.size() - kIdentitySuffix.size()) == kIdentitySuffix;
}

std::string linkBody(const std::string& code, const std::vector<std::string>& history,
                     const std::vector<std::uint8_t>& avatar) {
    std::string body = "code=" + code;
    for (std::size_t i = 0; i < history.size(); ++i) body += (i == 0 ? "&history=" : ".") + history[i];
    if (isJpegAvatar(avatar)) body += "&avatar=" + percentEncode(base64Encode(avatar));
    return body;
}

// An identity yields no entry when it is the user's own, was already taken or cannot sign. The
// order of the tests means only a new fingerprint is signed for. It is added to taken after
// success, so a failed signing does not rule out a later file with the same identity.
std::optional<std::string> historyEntry(dulk::SigningIdentity& identity, const std::vector<std::uint8_t>& message,
                                        const std::string& ownFingerprint, std::vector<std::string>& taken) {
    const std::string fingerprint = dulk::identityFingerprint(identity.publicIdentity);
    dulk::Signature signature{};
    std::string error;
    const bool usable = fingerprint != ownFingerprint &&
        std::find(taken.begin(), taken.end(), fingerprint) == taken.end() &&
        dulk::signMessage(identity, message.data(), message.size(), signature, error);
    // The key is erased before the early return, so both outcomes pass here. The caller's identity
    // can no longer sign afterwards; the entry needs only its public part.
    sodium_memzero(identity.secretKey.data(), identity.secretKey.size());
    if (!usable) return std::nullopt;
    taken.push_back(fingerprint);
    return hexEncode(identity.publicIdentity.publicKey) + hexEncode(signature);
}

std::vector<std::string> linkHistory(const std::string& folder, const base::SecretBytes& material,
                                     const std::string& code, const dulk::PublicIdentity& own) {
    const std::string ownFingerprint = dulk::identityFingerprint(own);
    const std::vector<std::uint8_t> message = linkHistoryMessage(code, ownFingerprint);
    std::vector<base::SecretBytes> candidates = candidateMaterials(material);
    std::vector<std::string> entries;
    std::vector<std::string> taken;

    std::error_code failed;
    std::filesystem::directory_iterator it(folder, failed), end;
    // The error code stands in for exceptions: a folder that cannot be opened gives an empty
    // history, and a failure midway keeps the entries found so far. Directory order is
    // unspecified, so which files fill a full history is not fixed.
    for (; !failed && it != end && entries.size() < kMaxHistoryEntries; it.increment(failed)) {
        const std::string name = it->path().filename().string();
        if (!isLinkIdentityFileName(name)) continue;
        dulk::SigningIdentity identity{};
        bool opened = false;
        for (const auto& candidate : candidates) {
            opened = loadEncryptedIdentity(folder + "/" + name, candidate, identity);
            if (opened) break;
            // A failed open may have left part of a secret behind.
            identity.wipe();
        }
        if (opened) {
            if (auto signed_ = historyEntry(identity, message, ownFingerprint, taken)) entries.push_back(*signed_);
        }
        identity.wipe();
    }
    // The candidates are copies of secret material, so they are erased after their last use. A new
    // return inside the loop would skip this.
    for (auto& candidate : candidates) sodium_memzero(candidate.data(), candidate.size());
    return entries;
}

// The file is consumed: it is removed after success and failure alike. The output bytes are
// replaced only on success, and failure is set only when false is returned.
bool takeUploadFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& failure) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    // Accepts a file that never opened as well as an open one, and closes before removing.
    const auto fail = [&](const char* why) {
        if (file != nullptr) std::fclose(file);
        std::remove(path.c_str());
        failure = why;
        return false;
    };
    constexpr const char* kUnreadable = "Could not read signed Tamberlino";
    if (file == nullptr || std::fseek(file, 0, SEEK_END) != 0) return fail(kUnreadable);
    const long size = std::ftell(file);
    if (size < 0) return fail(kUnreadable);
    if (size == 0 || static_cast<std::uint64_t>(size) > kMaxUploadBytes) {
        return fail("Tamberlino is too large to send to Gallery");
    }
    if (std::fseek(file, 0, SEEK_SET) != 0) return fail(kUnreadable);
    std::vector<std::uint8_t> data;
    try {
        data.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return fail(kUnreadable);
    }
    const std::size_t got = std::fread(data.data(), 1, data.size(), file);
    // Reading one byte past the measured size catches a file that has grown since; a short read
    // catches one that has shrunk.
    const bool complete = got == data.size() && std::fgetc(file) == EOF;
    if (!complete) return fail(kUnreadable);
    std::fclose(file);
    file = nullptr;
    std::remove(path.c_str());
    bytes = std::move(data);
    return true;
}

// A target without the channel prefix gives an empty slug, and uploadPath then ends in "channel=".
std::string channelSlug(const gallery_page::Button& channel) {
    return channel.target.rfind(kChannelTargetPrefix, 0) == 0 ? channel.target.substr(kChannelTargetPrefix.size())
                                                               : std::string();
}

std::string uploadPath(const gallery_page::Button& channel) { return "/api/wickmeres?channel=" + channelSlug(channel); }

// Changes these five fields in place and leaves the rest of the metadata as it was.
void stampPostedCopy(dulk::Metadata& m, const std::string& nickname, const std::string& wkid,
                     const dulk::PublicIdentity& identity, bool locked, std::uint64_t now) {
    m.editorName = nickname;
    m.editorId = wkid;
    m.editorIdentity = identity;
    m.locked = locked;
    m.modifiedAt = now;
}

}  // namespace gallery_forms
