#include "library/scan.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "base/paths.h"
#include "library/entries.h"

namespace library {

namespace {

// File systems stamp modification times with a coarse clock (a few milliseconds on ext4, two
// seconds on FAT), so a file rewritten in place within one tick keeps its stamp. A note changed
// this recently is therefore listed but not remembered, and the next scan reads it again.
constexpr std::int64_t kRacyWindowNs = 2'000'000'000;

std::int64_t realNowNs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Every name in the folder; empty when it cannot be opened.
std::vector<std::string> folderNames(const std::string& folder) {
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

const CachedEntry* ScanCache::find(const std::string& path, const FileStamp& stamp) const {
    const auto it = entries_.find(path);
    return it != entries_.end() && it->second.stamp == stamp ? &it->second : nullptr;
}

void ScanCache::store(const std::string& path, CachedEntry entry) { entries_[path] = std::move(entry); }

void ScanCache::retain(const std::unordered_set<std::string>& keep) {
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (keep.count(it->first) == 0) it = entries_.erase(it);
        else ++it;
    }
}

bool readStamp(const std::string& path, FileStamp& stamp) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return false;
    stamp.size = static_cast<std::uint64_t>(info.st_size);
    stamp.modifiedNs = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    stamp.inode = static_cast<std::uint64_t>(info.st_ino);
    stamp.device = static_cast<std::uint64_t>(info.st_dev);
    return true;
}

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
    std::vector<Item> items;
    std::unordered_set<std::string> listed;
    const std::int64_t racyFrom = realNowNs() - kRacyWindowNs;
    for (const std::string& name : folderNames(folder)) {
        if (!isNoteFileName(name)) continue;
        const std::string path = base::join(folder, name);
        FileStamp stamp;
        const bool stamped = readStamp(path, stamp);
        if (const CachedEntry* cached = stamped ? cache.find(path, stamp) : nullptr) {
            items.push_back(cached->entry);
            if (cached->untitled) items.back().title = defaultTitle;
            listed.insert(path);
            if (counts != nullptr) ++counts->reused;
            continue;
        }
        dulk::Document note;
        std::string error;
        if (counts != nullptr) ++counts->read;
        // The entry needs no pixels; every layer is still checked, so the same files are listed.
        if (!dulk::loadSignedFile(path, note, fileKey, error, dulk::Frames::None)) continue;
        const bool untitled = note.metadata.title.empty();
        items.push_back(entryFromNote(note, path, defaultTitle));
        if (stamped && stamp.modifiedNs < racyFrom) {
            CachedEntry entry{stamp, items.back(), untitled};
            if (untitled) entry.entry.title.clear();
            cache.store(path, std::move(entry));
            listed.insert(path);
        }
    }
    cache.retain(listed);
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
        const bool isFolder = ::stat(base::join(root, name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        if (isFolder) names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace library
