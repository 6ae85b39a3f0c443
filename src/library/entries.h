// The library's decisions over plain data: which files are notes or backups, the library order and
// its clamps, entries made from notes, default titles and the small naming rules of saves, exports,
// spin-offs, new folders and the darkest ink. Nothing here touches App, SDL or the disk.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/item.h"
#include "note/model.h"

namespace library {

inline constexpr int kPageSize = 6;
inline constexpr std::uint64_t kMaxImportBytes = 67108864;  // 64 MiB; exactly this much is accepted
inline constexpr std::size_t kTitleLimit = 256;
inline constexpr std::string_view kSpinoffSuffix = " (spin-off)";

// A candidate note file: the name ends in exactly ".dulk" (".DULK" is not one); ".dulk" alone is.
bool isNoteFileName(std::string_view name);
// The note a backup name belongs to: the name up to and including the first ".dulk.bak-"'s ".dulk";
// empty when the name holds no ".dulk.bak-".
std::string backupTargetName(std::string_view name);
// A note's temporary save file: a note file name, ".tmp-", the clock and a sequence number, as the
// atomic save names it. Left behind only when a save was killed (see dulk::removeAbandonedTemporary).
bool isTemporarySaveName(std::string_view name);
// A sound waiting in the import folder: the name ends in exactly ".wav" or ".WAV".
bool isImportSoundName(std::string_view name);

// The library order: later edit first, then later creation, then path ascending byte by byte.
bool libraryOrder(const Item& a, const Item& b);
void sortLibrary(std::vector<Item>& items);
// Keeps the selection inside a list of count entries and shows its page (0 and 0 when empty).
void clampSelection(std::size_t count, std::uint64_t& selection, std::int32_t& page);

// Puts entry into a list in the library order, in place of the entry with the same path if there is
// one, and returns its index; the list stays in the library order.
std::size_t placeEntry(std::vector<Item>& items, Item entry);

// The index of the first entry whose path equals path byte for byte; items.size() when none does.
std::size_t findEntry(const std::vector<Item>& items, const std::string& path);

// The file the delete dialog removes: the open note's own file when it was opened over the open
// note (the sequence screen), else the selected library entry; empty when there is none.
std::string deleteTarget(bool overOpenNote, const std::string& notePath, const std::vector<Item>& items,
                         std::uint64_t selection);

// The title of a note without one: the note word, " by " and the name (the note word + " User"
// when the name is empty).
std::string defaultTamberlinoTitle(const std::string& name, const std::string& noteWord);

// The entry of a loaded note at path; an untitled note gets defaultTitle.
Item entryFromNote(const dulk::Document& note, const std::string& path, const std::string& defaultTitle);

// The palette index 1..255 with non-zero alpha and the smallest r² + g² + b², the lowest on ties;
// 2 when every entry is transparent.
int darkestInk(const std::array<dulk::Color, 256>& palette);

// What the details screen shows of an entry: when the entry is the open note (openNote not null), the
// open note's lock, spin-off flag, people, identifiers, times, description and title (the entry's
// when the note has none), so that an edit shows before it is saved; else the entry's with an empty
// original author falling back to the author.
Item shownEntry(const Item& entry, const dulk::Metadata* openNote);

// The export's file name: the title (or "Tamberlino" when empty) with every byte other than an ASCII
// letter, digit, '-' or '_' replaced by '_', then ".png" or ".mp4".
std::string exportFileName(const std::string& title, bool png);

// A spin-off's title: the parent's title cut at a character boundary so that the suffix still fits
// the title limit, then " (spin-off)".
std::string spinoffTitle(const std::string& title);

// A typed folder name with only ASCII letters, digits, spaces, '-' and '_' kept.
std::string folderNameFilter(const std::string& typed);

// The note WKID a first save files the note under (as WKID + ".dulk"): its own, or, when a file of
// that name already exists (taken says so), a fresh WKID whose file name is free; empty when none is.
std::string firstSaveId(const std::string& noteId, const std::function<bool(const std::string&)>& taken,
                        const std::function<std::string()>& freshId);

}  // namespace library
