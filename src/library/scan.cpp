/*
 * Turns a folder on disk into the sorted list of notes the library shows, reading again only what
 * may have changed. A file's stamp is looked up in the cache first; the misses are loaded in
 * parallel, and the results then go back into the cache and into the list on the calling thread.
 * The cache has no lock here, so one scan at a time may use it. The same directory reader also
 * serves the recovery of backups and the plain listings of sounds and folders.
 */
#include "library/scan.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <new>
#include <unordered_set>

#include "base/parallel.h"
#include "base/paths.h"
#include "library/entries.h"
#include "note/sibling_file.h"

namespace library {

namespace {

// File systems stamp modification times with a coarse clock (a few milliseconds on ext4, two
// seconds on FAT), so a file rewritten in place within one tick keeps its stamp. A note changed
// this recently is therefore listed but not remembered, and the next scan reads it again.
constexpr std::int64_t kRacyWindowNs = 2'000'000'000;

// The wall clock, because the result is compared with file modification times; a monotonic clock
// counts from an unrelated start.
std::int64_t realNowNs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Every name in the folder; empty when it cannot be opened.
std::vector<std::string> folderNames(const std::string& folder) {
    // The names come in whatever order the directory gives, so callers that show them must sort.
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return names;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    return names;
}

}  // namespace

// A hit needs the path and the whole stamp to match. The pointer leads into the cache, so copy
// what is needed before the cache changes.
const CachedEntry* ScanCache::find(const std::string& path, const FileStamp& stamp) const {
    const auto it = entries_.find(path);
    return it != entries_.end() && it->second.stamp == stamp ? &it->second : nullptr;
}

void ScanCache::store(const std::string& path, CachedEntry entry) { entries_[path] = std::move(entry); }

void ScanCache::retain(const std::unordered_set<std::string>& keep) {
    for (auto it = entries_.begin(); it != entries_.end();) {
        // erase returns the next valid iterator; stepping on from the erased one would be
        // undefined.
        if (keep.count(it->first) == 0) it = entries_.erase(it);
        else ++it;
    }
}

// Leaves the stamp untouched on failure. The inode and device tell apart a file put in place of
// another with the same size and time.
bool readStamp(const std::string& path, FileStamp& stamp) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return false;
    stamp.size = static_cast<std::uint64_t>(info.st_size);
    stamp.modifiedNs = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    stamp.inode = static_cast<std::uint64_t>(info.st_ino);
    stamp.device = static_cast<std::uint64_t>(info.st_dev);
    return true;
}

// Renames a backup to the name it stands for when no file has that name; an existing note is never
// replaced by its backup. Only renames that succeed are logged.
void recoverBackups(const std::string& folder, const std::function<void(const std::string& path)>& log) {
    for (const std::string& name : folderNames(folder)) {
        const std::string target = backupTargetName(name);
        if (target.empty()) continue;
        const std::string targetPath = base::join(folder, target);
        struct stat info {};
        if (::stat(targetPath.c_str(), &info) == 0) continue;
        if (std::rename(base::join(folder, name).c_str(), targetPath.c_str()) == 0) log(targetPath);
    }
}

std::vector<Item> scanFolder(const std::string& folder, const dulk::FileKey& fileKey, const std::string& defaultTitle,
                             ScanCache& cache, ScanCounts* counts) {
    // One slot per note file: taken from the cache, or read and verified below.
    struct Slot {
        std::string path;
        FileStamp stamp;
        bool stamped = false;
        bool cached = false;
        bool listed = false;
        bool untitled = false;
        Item entry;
    };
    // Taken before any file is looked at, so a note written while the scan runs also counts as
    // recent.
    const std::int64_t racyFrom = realNowNs() - kRacyWindowNs;
    std::vector<Slot> slots;
    // Indices, not pointers, because slots may move its elements each time it grows.
    std::vector<std::size_t> toRead;
    for (const std::string& name : folderNames(folder)) {
        if (isTemporarySaveName(name)) {
            if (dulk::removeAbandonedTemporary(base::join(folder, name)) && counts != nullptr) ++counts->removed;
            continue;
        }
        if (!isNoteFileName(name)) continue;
        Slot& slot = slots.emplace_back();
        slot.path = base::join(folder, name);
        slot.stamped = readStamp(slot.path, slot.stamp);
        if (const CachedEntry* cached = slot.stamped ? cache.find(slot.path, slot.stamp) : nullptr) {
            slot.entry = cached->entry;
            // The cache keeps an untitled note with an empty title, so a changed default title
            // shows without reading the file again.
            if (cached->untitled) slot.entry.title = defaultTitle;
            slot.cached = slot.listed = true;
            if (counts != nullptr) ++counts->reused;
        } else {
            toRead.push_back(slots.size() - 1);
        }
    }
    if (counts != nullptr) counts->read += toRead.size();
    // The files are read and verified on all cores; each needs no pixels, and every layer is still
    // checked, so the same files are listed.
    base::parallelFor(toRead.size(), [&](std::size_t i) {
        // Each call writes only its own slot, and the vector no longer grows, so no lock is
        // needed.
        Slot& slot = slots[toRead[i]];
        dulk::Document note;
        std::string error;
        try {
            // A note that fails to load keeps listed false and is left out below.
            if (!dulk::loadSignedFile(slot.path, note, fileKey, error, dulk::Frames::None)) return;
            slot.untitled = note.metadata.title.empty();
            slot.entry = entryFromNote(note, slot.path, defaultTitle);
            slot.listed = true;
        } catch (const std::bad_alloc&) {
            // left out like any note that does not load
        }
    });

    std::vector<Item> items;
    std::unordered_set<std::string> remembered;
    for (Slot& slot : slots) {
        if (!slot.listed) continue;
        if (slot.cached) {
            // A cached slot needs no new record, but must be named here or retain would drop the
            // one it has.
            remembered.insert(slot.path);
        } else if (slot.stamped && slot.stamp.modifiedNs < racyFrom) {
            // Copies the entry, so this must come before the move into items. With a scan begun at
            // 100 s, a file changed at 97 s is stored; one changed at 99 s is listed but read
            // again next time.
            CachedEntry entry{slot.stamp, slot.entry, slot.untitled};
            if (slot.untitled) entry.entry.title.clear();
            cache.store(slot.path, std::move(entry));
            remembered.insert(slot.path);
        }
        items.push_back(std::move(slot.entry));
    }
    // Forgets deleted files, notes changed too recently and paths outside this folder, so the
    // cache holds no more than this scan could vouch for.
    cache.retain(remembered);
    sortLibrary(items);
    return items;
}

std::vector<std::string> listImportSounds(const std::string& folder) {
    std::vector<std::string> names;
    for (std::string& name : folderNames(folder)) {
        if (isImportSoundName(name)) names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> listFolders(const std::string& root) {
    std::vector<std::string> names;
    for (std::string& name : folderNames(root)) {
        if (name.empty() || name[0] == '.') continue;
        struct stat info {};
        // The mode is looked at only once stat has succeeded. stat follows links, so a link to a
        // folder is listed too.
        const bool isFolder = ::stat(base::join(root, name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        if (isFolder) names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace library
