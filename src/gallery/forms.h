// The request bodies and small decisions of the gallery actions and the note upload, over plain
// data: form bodies, the coin reply, relationship and removal bookkeeping, the connection code, the
// link-history message and entries, and the stamps of a posted copy. Nothing here touches App or SDL;
// only linkHistory reads the data folder.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gallery/gallery_state.h"
#include "gallery/markup.h"
#include "note/model.h"

namespace gallery_forms {

inline constexpr std::string_view kChannelTargetPrefix = "tamberlino:channel/";
inline constexpr std::string_view kUploadPrefix = ".gallery-upload-";
inline constexpr std::uint64_t kMaxUploadBytes = 67108864;  // 64 MiB; exactly this much is sent
inline constexpr std::size_t kMaxHistoryEntries = 16;

// The pad holds ink when any byte is not zero.
bool hasInk(const std::vector<std::uint8_t>& drawing);

// How many listed comments are the one posted: the same author and text, and ink on exactly the
// same pixels (none for a comment without a drawing).
std::size_t countPostedComment(const std::vector<GalleryComment>& list, const GalleryComment& posted);

// The whole time limit of an exchange that sends bodyBytes: the base, and one more second for every
// 128 KiB sent, so that an upload that moves slowly but steadily is not cut off.
long exchangeLimitMs(std::int32_t baseMs, std::size_t bodyBytes);

// "author=" + name + "&text=" + text (both percent-encoded), then "&drawing=" + the Base64 of the pad,
// not percent-encoded, only when it holds ink.
std::string commentBody(const std::string& author, const std::string& text, const std::vector<std::uint8_t>& drawing);
// "action=" + action + "&target=" + fingerprint.
std::string relationshipBody(const std::string& action, const std::string& fingerprint);
// "username=" + name + "&bio=" + bio + "&avatar=" + the avatar's Base64, each percent-encoded.
std::string profileUpdateBody(const std::string& name, const std::string& bio, const std::vector<std::uint8_t>& avatar);

// A decimal count at the start of a reply (leading blanks and a sign allowed, reading stops at the
// first other character, negative gives 0, too large stops at the 32-bit limit); nothing when the
// text holds no digits there.
std::optional<std::int32_t> readCount(std::string_view text);

// What one relationship action changes in the creator shown; false for an unknown action.
struct Relationship {
    std::int32_t followers = 0;
    bool following = false;
    bool blocked = false;
};
bool applyRelationship(const std::string& action, Relationship& shown);

// The listing's page and total after a removal: the total drops by one (not below 0), and the page
// drops by one when it would now start at or past the end.
struct ListingPaging {
    std::int32_t page = 0;
    std::int32_t total = 0;
};
ListingPaging pagingAfterRemoval(ListingPaging paging);

// The connection code of an entered text: "LINK " (upper case, one blank) dropped, then exactly ten
// hexadecimal digits, returned in upper case.
enum class CodeEntry { Empty, Invalid, Valid };
CodeEntry readConnectionCode(const std::string& entered, std::string& code);

// What each earlier identity signs: the link-history label, a zero byte, the code, a zero byte and
// the own fingerprint.
std::vector<std::uint8_t> linkHistoryMessage(const std::string& code, const std::string& ownFingerprint);

// The device materials an earlier identity file may have been made with: the material itself, then,
// when it holds two to four entries, the label with every non-empty proper subset of them, by bit
// mask from 1 upwards.
std::vector<base::SecretBytes> candidateMaterials(const base::SecretBytes& material);

// An identity file name the link looks at: exactly 48 characters, "identity-v2-" ... ".bin".
bool isLinkIdentityFileName(std::string_view name);

// "code=" + code, then "&history=" and the entries joined by ".", then "&avatar=" and the encoded
// Base64 when the avatar is a JPEG of 3 to 262,144 bytes.
std::string linkBody(const std::string& code, const std::vector<std::string>& history,
                     const std::vector<std::uint8_t>& avatar);

// One history entry: the opened identity's public key and its signature of the link message, unless
// it is the own identity or one already taken (whose fingerprints are listed in taken, which grows).
// The identity's secret key is wiped whatever happens.
std::optional<std::string> historyEntry(dulk::SigningIdentity& identity, const std::vector<std::uint8_t>& message,
                                        const std::string& ownFingerprint, std::vector<std::string>& taken);

// The history entries of the account link: every other identity of this device in the folder, opened
// with one of the candidate materials, signs the link message; at most 16, one per fingerprint. The
// secret keys opened are wiped before it returns.
std::vector<std::string> linkHistory(const std::string& folder, const base::SecretBytes& material,
                                     const std::string& code, const dulk::PublicIdentity& own);

// Reads the signed temporary upload file whole and removes it, whatever happens. On failure, why:
// "Could not read signed Tamberlino" or, for an empty file or one above 64 MiB, "Tamberlino is too
// large to send to Gallery".
bool takeUploadFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& failure);

// The slug of a channel button ("tamberlino:channel/" + slug) and the upload path for it.
std::string channelSlug(const gallery_page::Button& channel);
std::string uploadPath(const gallery_page::Button& channel);

// Stamps the copy that goes to the gallery: the user as last editor, the lock choice, the time.
void stampPostedCopy(dulk::Metadata& m, const std::string& nickname, const std::string& wkid,
                     const dulk::PublicIdentity& identity, bool locked, std::uint64_t now);

// The index of the entry with this gallery id; items.size() when it is not listed.
template <typename Items>
std::size_t findGalleryEntry(const Items& items, const std::string& galleryId) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].galleryId == galleryId) return i;
    }
    return items.size();
}

}  // namespace gallery_forms
