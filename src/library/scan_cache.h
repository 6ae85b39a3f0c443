// What earlier scans of a library folder read: each listed note's entry, kept under the file's path
// with the file's size, modification time, inode and device at the time it was read. A rescan takes
// the entry of a file whose stamp is unchanged instead of reading and verifying it again. An atomic
// save replaces the file by a rename, so a saved note always has a new inode and is read again.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "app/item.h"

namespace library {

struct FileStamp {
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::uint64_t inode = 0;
    std::uint64_t device = 0;

    bool operator==(const FileStamp&) const = default;
};

struct CachedEntry {
    FileStamp stamp;
    Item entry;            // as read; an untitled note's title is left empty here
    bool untitled = false;  // the title is filled in at each scan, since it follows the nickname
};

class ScanCache {
public:
    // The cached entry of path when its stamp is still the same; null otherwise.
    const CachedEntry* find(const std::string& path, const FileStamp& stamp) const;
    void store(const std::string& path, CachedEntry entry);
    // Forgets every path not in keep: files that went away or stopped loading.
    void retain(const std::unordered_set<std::string>& keep);
    void clear() { entries_.clear(); }
    std::size_t size() const { return entries_.size(); }

private:
    std::unordered_map<std::string, CachedEntry> entries_;
};

}  // namespace library
