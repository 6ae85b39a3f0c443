// The gallery service's tab-separated replies (listing, creator room, comments) read into plain
// data. Pure: no App, no SDL, safe on any thread. Nothing here fails a load: bad rows are skipped,
// bad numbers read as 0, overlong image fields stay undecoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/item.h"
#include "gallery/gallery_state.h"

namespace gallery_reply {

// A reply may be tens of MiB; no list keeps more rows than this.
inline constexpr std::size_t kMaxRows = 10000;
inline constexpr std::size_t kMaxPreviewChars = 1048576;
// The avatar is decoded only when its field is shorter than this.
inline constexpr std::size_t kAvatarCharLimit = 409600;
inline constexpr std::size_t kMaxDrawingChars = 460800;
inline constexpr std::size_t kDrawingBytes = 640 * 360;
inline constexpr std::size_t kMaxCommentCodePoints = 1000;

// Leading blanks and a sign, then digits up to the first other character; no digits or a negative
// value give 0, a value past the 32-bit maximum gives the maximum.
std::int32_t countField(std::string_view field);
// Unsigned digits up to the first other character, saturating; no digits give 0.
std::uint64_t timeField(std::string_view field);
// True exactly for "1".
bool flagField(std::string_view field);

// A gallery id that may go into a request path: [A-Za-z0-9_-]{1,64}.
bool validGalleryId(std::string_view id);
// An identity fingerprint: exactly 64 lower-case hexadecimal digits.
bool validFingerprint(std::string_view fingerprint);

// One listing or UPLOADS row, its line end removed. False (item untouched) for fewer than 12 fields
// or an id that is not a valid gallery id. Fields past the 14th are not looked at.
bool readGalleryRow(std::string_view line, Item& item);

// A listing reply: the TOTAL header into total (0 for any other header), rows appended to items in
// the order sent, at most kMaxRows of them.
void readListing(std::string_view body, std::int32_t& total, std::vector<Item>& items);

// A profile reply. False when its first line is not a PROFILE line of at least 11 fields; data is
// then untouched. Otherwise every member but the fingerprint is replaced; an avatar field at or over
// its limit leaves no avatar bytes (a stale picture must not stand for this creator).
bool readProfile(std::string_view body, GalleryProfileData& data);

// A comments reply: the header is skipped, each row of at least 4 fields is a comment; texts are cut
// to kMaxCommentCodePoints code points, drawings kept only at exactly kDrawingBytes.
std::vector<GalleryComment> readComments(std::string_view body);

}  // namespace gallery_reply
