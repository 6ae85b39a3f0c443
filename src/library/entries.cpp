/*
 * Answers the library's listing, naming and selection questions from plain values, leaving disk
 * and screen work to the callers. A note is turned into an entry, and one comparison decides where
 * it stands, both in a full sort and when a single entry is placed. A list search reports no match
 * as the list's size, while a missing file name or id comes back as an empty string, so callers
 * test for these before using a result.
 */
#include "library/entries.h"

#include <algorithm>

#include "app/util.h"
#include "note/ids.h"
#include "note/sibling_file.h"

namespace library {

namespace {

bool endsWithText(std::string_view name, std::string_view suffix) {
    // The length test comes first because the unsigned subtraction would wrap for a name shorter
    // than the suffix.
    return name.size() >= suffix.size() && name.substr(name.size() - suffix.size()) == suffix;
}

// Spelled out as ASCII ranges so the locale has no say; bytes from 128 up, as in UTF-8 letters,
// never match.
bool asciiAlnum(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

bool isNoteFileName(std::string_view name) { return endsWithText(name, ".dulk"); }

std::string backupTargetName(std::string_view name) {
    const std::size_t p = name.find(".dulk.bak-");
    if (p == std::string_view::npos) return {};
    // The 5 keeps ".dulk" itself: "a.dulk.bak-1" matches at 1, so the first 6 characters,
    // "a.dulk", are returned.
    return std::string(name.substr(0, p + 5));
}

// An empty target fails the suffix test, so it counts as no temporary file.
bool isTemporarySaveName(std::string_view name) { return isNoteFileName(dulk::temporarySaveTarget(name)); }

bool isImportSoundName(std::string_view name) { return endsWithText(name, ".wav") || endsWithText(name, ".WAV"); }

bool libraryOrder(const Item& a, const Item& b) {
    if (a.modifiedAt != b.modifiedAt) return a.modifiedAt > b.modifiedAt;
    if (a.createdAt != b.createdAt) return a.createdAt > b.createdAt;
    // The path settles equal times, so entries with different paths never tie and the unstable
    // std::sort still gives one fixed order.
    return a.path < b.path;
}

void sortLibrary(std::vector<Item>& items) { std::sort(items.begin(), items.end(), libraryOrder); }

void clampSelection(std::size_t count, std::uint64_t& selection, std::int32_t& page) {
    if (count == 0) {
        selection = 0;
        page = 0;
        return;
    }
    // With 13 entries a selection of 20 becomes 12, which is on page 12 / 6 = 2. The empty list
    // was handled above, since count - 1 would wrap there.
    selection = std::min<std::uint64_t>(selection, count - 1);
    page = static_cast<std::int32_t>(selection / kPageSize);
}

std::size_t placeEntry(std::vector<Item>& items, Item entry) {
    const std::size_t old = findEntry(items, entry.path);
    // The old entry goes before the search: its times may have changed, and leaving it in would
    // list the path twice and shift the index.
    if (old < items.size()) items.erase(items.begin() + static_cast<std::ptrdiff_t>(old));
    // The binary search relies on items already being in libraryOrder.
    const auto at = std::lower_bound(items.begin(), items.end(), entry, libraryOrder);
    // Taken before the insertion, which may invalidate the iterator.
    const auto index = static_cast<std::size_t>(at - items.begin());
    items.insert(at, std::move(entry));
    return index;
}

std::size_t findEntry(const std::vector<Item>& items, const std::string& path) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].path == path) return i;
    }
    return items.size();
}

std::string deleteTarget(bool overOpenNote, const std::string& notePath, const std::vector<Item>& items,
                         std::uint64_t selection) {
    // An empty notePath is returned as it is and never falls back to the selection, which may be a
    // different note.
    if (overOpenNote) return notePath;
    return selection < items.size() ? items[selection].path : std::string();
}

std::string defaultTamberlinoTitle(const std::string& name, const std::string& noteWord) {
    // With the note word "Note" and no name this gives "Note by Note User".
    return noteWord + " by " + (name.empty() ? noteWord + " User" : name);
}

Item entryFromNote(const dulk::Document& note, const std::string& path, const std::string& defaultTitle) {
    const dulk::Metadata& m = note.metadata;
    Item entry;
    entry.title = m.title.empty() ? defaultTitle : m.title;
    entry.path = path;
    entry.authorName = m.authorName;
    entry.description = m.description;
    entry.originalAuthorName = m.originalAuthorName;
    entry.authorId = m.authorId;
    entry.originalAuthorId = m.originalAuthorId;
    entry.noteId = m.noteId;
    entry.rootId = m.rootId;
    entry.createdAt = m.createdAt;
    entry.modifiedAt = m.modifiedAt;
    entry.allowSpinoffs = m.allowSpinoffs;
    entry.locked = m.locked;
    // The entry carries a fingerprint computed from the author's identity, not the identity
    // itself.
    entry.creatorFingerprint = dulk::identityFingerprint(m.authorIdentity);
    return entry;
}

int darkestInk(const std::array<dulk::Color, 256>& palette) {
    int best = -1;
    unsigned bestValue = 0;
    // Index 0 is left out, so the result is always a usable index from 1 up.
    for (int i = 1; i < 256; ++i) {
        const dulk::Color& c = palette[static_cast<std::size_t>(i)];
        if (c.a == 0) continue;
        const unsigned value = unsigned{c.r} * c.r + unsigned{c.g} * c.g + unsigned{c.b} * c.b;
        // The strict comparison keeps the lowest index on a tie. For example, (10, 10, 10) scores
        // 300 and beats (0, 0, 20) with 400.
        if (best < 0 || value < bestValue) {
            best = i;
            bestValue = value;
        }
    }
    return best < 0 ? 2 : best;
}

Item shownEntry(const Item& entry, const dulk::Metadata* openNote) {
    Item shown = entry;
    if (openNote != nullptr) {
        const dulk::Metadata& m = *openNote;
        shown.locked = m.locked;
        shown.allowSpinoffs = m.allowSpinoffs;
        shown.authorName = m.authorName;
        shown.originalAuthorName = m.originalAuthorName;
        shown.authorId = m.authorId;
        shown.originalAuthorId = m.originalAuthorId;
        shown.noteId = m.noteId;
        shown.rootId = m.rootId;
        shown.createdAt = m.createdAt;
        shown.modifiedAt = m.modifiedAt;
        // The open note's texts are newer than the listing, which catches up at the next save.
        if (!m.title.empty()) shown.title = m.title;
        // Copied even when empty, unlike the title, so a description that was just cleared also
        // shows as cleared.
        shown.description = m.description;
    } else if (shown.originalAuthorName.empty()) {
        shown.originalAuthorName = shown.authorName;
    }
    return shown;
}

std::string exportFileName(const std::string& title, bool png) {
    std::string name = title.empty() ? std::string("Tamberlino") : title;
    for (char& c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // Works byte by byte, so a two-byte UTF-8 letter becomes two underscores.
        if (!asciiAlnum(byte) && c != '-' && c != '_') c = '_';
    }
    return name + (png ? ".png" : ".mp4");
}

std::string spinoffTitle(const std::string& title) {
    // The suffix takes 11 of the 256 bytes, which leaves 245 for the parent's title.
    return utf8BytePrefix(title, kTitleLimit - kSpinoffSuffix.size()) + std::string(kSpinoffSuffix);
}

std::string folderNameFilter(const std::string& typed) {
    std::string kept;
    for (const char c : typed) {
        const auto byte = static_cast<unsigned char>(c);
        // Dots and slashes are dropped, so "../x" becomes "x" and the result stays a single folder
        // name. It may end up empty, which callers must check.
        if (asciiAlnum(byte) || c == ' ' || c == '-' || c == '_') kept += c;
    }
    return kept;
}

std::string firstSaveId(const std::string& noteId, const std::function<bool(const std::string&)>& taken,
                        const std::function<std::string()>& freshId) {
    if (!taken(noteId + ".dulk")) return noteId;
    // A fresh WKID colliding with an existing file is next to impossible; a few tries are plenty.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const std::string id = freshId();
        // An empty id means none could be made, so the search ends at once instead of using up the
        // other tries.
        if (id.empty()) return {};
        if (!taken(id + ".dulk")) return id;
    }
    return {};
}

}  // namespace library
