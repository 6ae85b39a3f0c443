/*
 * Turns the gallery's reply bodies into items, a profile and comments. The body readers walk the
 * text line by line, split a line at its tabs into a bounded number of fields and pass these to
 * the small converters for counts, times and flags. Listing and profile share readRows for their
 * uploads. Size limits are applied to image fields before they are decoded, and to lists before
 * another row is added.
 */
#include "gallery/replies.h"

#include <limits>

#include "app/util.h"
#include "gallery/encoding.h"

namespace gallery_reply {

namespace {

// Calls visit(line) for each line of text, a line ending at a line feed; the text after the last
// line feed is a line too. visit returns false to stop.
template <typename Visit>
void forEachLine(std::string_view text, Visit visit) {
    // "a\nb" gives the lines "a" and "b"; "a\n" gives "a" and an empty line, and empty text gives
    // one empty line. Visitors therefore have to expect empty lines.
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        const std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
        if (!visit(line) || end == std::string_view::npos) return;
        start = end + 1;
    }
}

// The carriage-return rule: one CR at the end is removed.
std::string_view withoutCr(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// The most fields any reader uses: a gallery row's 14, a PROFILE line's 11, a comment's 4 and the
// listing header's 2. A line may hold millions more; they are never split off.
constexpr std::size_t kRowFields = 14;
constexpr std::size_t kProfileFields = 11;
constexpr std::size_t kCommentFields = 4;
constexpr std::size_t kHeaderFields = 2;

std::vector<std::uint8_t> decodeWithin(std::string_view field, std::size_t limit) {
    // The limit counts encoded characters, so an overlong field costs no decoding. It then looks
    // the same as a field without a picture.
    return field.size() <= limit ? base64Decode(field) : std::vector<std::uint8_t>{};
}

// Rows after the header (listing) or the UPLOADS line (room), appended while there is room.
void readRows(std::string_view text, std::vector<Item>& items) {
    forEachLine(text, [&](std::string_view raw) {
        // Counts what items held on entry too, so the cap is on the whole list. Rows that are
        // refused do not use it up.
        if (items.size() >= kMaxRows) return false;
        const std::string_view line = withoutCr(raw);
        if (line.empty()) return true;
        Item item;
        if (readGalleryRow(line, item)) items.push_back(std::move(item));
        return true;
    });
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::int32_t countField(std::string_view field) {
    std::size_t i = 0;
    while (i < field.size() && (field[i] == ' ' || field[i] == '\t')) ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    std::int64_t value = 0;
    for (; i < field.size() && isDigit(field[i]); ++i) {
        value = value * 10 + (field[i] - '0');
        if (value > kMax) value = kMax + 1;  // stays past the maximum without overflowing
    }
    if (negative) return 0;
    return static_cast<std::int32_t>(value > kMax ? kMax : value);
}

std::uint64_t timeField(std::string_view field) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < field.size() && isDigit(field[i]); ++i) {
        const auto digit = static_cast<std::uint64_t>(field[i] - '0');
        // Tested before multiplying, as the product itself could wrap. With value at
        // 1844674407370955161 a next digit of 5 still fits and gives exactly the maximum, while 6
        // saturates.
        if (value > (kMax - digit) / 10) return kMax;
        value = value * 10 + digit;
    }
    return value;
}

bool flagField(std::string_view field) { return field == "1"; }

bool validGalleryId(std::string_view id) {
    if (id.empty() || id.size() > 64) return false;
    for (const char c : id) {
        const bool ok = isDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

bool validFingerprint(std::string_view fingerprint) {
    if (fingerprint.size() != 64) return false;
    for (const char c : fingerprint) {
        if (!isDigit(c) && !(c >= 'a' && c <= 'f')) return false;
    }
    return true;
}

bool readGalleryRow(std::string_view line, Item& item) {
    const std::vector<std::string_view> f = splitTabs(line, kRowFields);
    // Twelve fields are required. The fingerprint and the locked flag after them are read only
    // when present; otherwise the row keeps the defaults of Item.
    if (f.size() < 12 || !validGalleryId(f[0])) return false;
    // Filled apart from item, so nothing left in the caller's item from an earlier row can show
    // through.
    Item row;
    row.galleryId = f[0];
    row.title = percentDecode(f[1]);
    row.description = percentDecode(f[2]);
    row.authorName = percentDecode(f[3]);
    row.creatorId = f[4];
    row.rootId = f[5];
    row.noteId = f[6];
    row.modifiedAt = timeField(f[7]);
    row.coins = countField(f[8]);
    row.views = countField(f[9]);
    row.allowSpinoffs = flagField(f[10]);
    row.preview = decodeWithin(f[11], kMaxPreviewChars);
    if (f.size() > 12) row.creatorFingerprint = f[12];
    if (f.size() > 13) row.locked = flagField(f[13]);
    item = std::move(row);
    return true;
}

void readListing(std::string_view body, std::int32_t& total, std::vector<Item>& items) {
    total = 0;
    // Stays npos when no line has content; the test after the loop then fails and no rows are
    // read.
    std::size_t rest = std::string_view::npos;
    std::size_t offset = 0;
    forEachLine(body, [&](std::string_view raw) {
        // Uses the raw length, since a removed CR still takes up a byte of the body. For
        // "\r\nTOTAL\t2\n" the first line gives 2 and the header 2 + 7 + 1 = 10, where the rows
        // start.
        const std::size_t next = offset + raw.size() + 1;
        const std::string_view line = withoutCr(raw);
        if (line.empty()) {
            offset = next;
            return true;
        }
        const std::vector<std::string_view> header = splitTabs(line, kHeaderFields);
        if (header.size() >= 2 && header[0] == "TOTAL") total = countField(header[1]);
        // The first line with content is used up as the header whatever it says, so it is never
        // tried as a row. Without a line feed behind it, next is one past the body size, which the
        // test below keeps away from substr.
        rest = next;
        return false;
    });
    if (rest < body.size()) readRows(body.substr(rest), items);
}

bool readProfile(std::string_view body, GalleryProfileData& data) {
    if (!body.empty() && body.back() == '\n') body.remove_suffix(1);
    const std::size_t firstEnd = body.find('\n');
    // The first line keeps a CR before its line feed: it then ends the last field.
    const std::vector<std::string_view> f = splitTabs(body.substr(0, firstEnd), kProfileFields);
    if (f.size() < 11 || f[0] != "PROFILE") return false;

    data.username = percentDecode(f[1]);
    data.bio = percentDecode(f[2]);
    data.uploadCount = countField(f[3]);
    data.views = countField(f[4]);
    data.coins = countField(f[5]);
    data.followers = countField(f[6]);
    data.extraCount = countField(f[7]);
    data.following = flagField(f[8]);
    data.blocked = flagField(f[9]);
    data.avatar = f[10].size() < kAvatarCharLimit ? base64Decode(f[10]) : std::vector<std::uint8_t>{};
    data.uploads.clear();
    if (firstEnd == std::string_view::npos) return true;

    std::string_view rest = body.substr(firstEnd + 1);
    for (;;) {
        const std::size_t end = rest.find('\n');
        // Noted before the line is removed, because the rows start on the line after it. Lines
        // ahead of UPLOADS are skipped.
        const bool opens = rest.substr(0, 8) == "UPLOADS\t";
        // Has to come before remove_prefix: npos + 1 wraps to 0, nothing would be removed and the
        // loop would not end.
        if (end == std::string_view::npos) return true;
        rest.remove_prefix(end + 1);
        if (opens) break;
    }
    readRows(rest, data.uploads);
    return true;
}

std::vector<GalleryComment> readComments(std::string_view body) {
    std::vector<GalleryComment> comments;
    bool headerSeen = false;
    forEachLine(body, [&](std::string_view raw) {
        if (comments.size() >= kMaxRows) return false;
        const std::string_view line = withoutCr(raw);
        if (line.empty()) return true;
        if (!headerSeen) {
            // The first line with content is taken for the header without a look at it; a reply
            // that lacked one would lose its first comment.
            headerSeen = true;
            return true;
        }
        const std::vector<std::string_view> f = splitTabs(line, kCommentFields);
        if (f.size() < kCommentFields) return true;
        GalleryComment comment;
        comment.author = percentDecode(f[0]);
        // Decoded before it is cut, so the limit counts characters of the text and not of its
        // percent escapes.
        comment.text = utf8Prefix(percentDecode(f[1]), kMaxCommentCodePoints);
        comment.date = dateText(timeField(f[2]));
        comment.drawing = decodeWithin(f[3], kMaxDrawingChars);
        // A drawing is 640 * 360 = 230400 bytes. A field over the limit was left undecoded, has
        // size 0 and ends here as well.
        if (comment.drawing.size() != kDrawingBytes) comment.drawing.clear();
        comments.push_back(std::move(comment));
        return true;
    });
    return comments;
}

}  // namespace gallery_reply
