// Reading a library folder from disk: the backup recovery, the list of notes as entries, the sounds
// waiting in the import folder and the library folders under the root.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "app/item.h"
#include "library/scan_cache.h"
#include "note/signed_file.h"

namespace library {

// Renames every backup whose note is missing to the note's name; log receives the full path of
// each note so restored. Failed renames are left as they were.
void recoverBackups(const std::string& folder, const std::function<void(const std::string& path)>& log);

struct ScanCounts {
    std::size_t read = 0;    // files read and verified
    std::size_t reused = 0;  // entries taken from the cache
    std::size_t removed = 0;  // temporary save files of killed saves deleted
};

// The entries of every note file of the folder that loads, in the library order; untitled notes
// get defaultTitle. Files whose stamp the cache knows are not read again; the cache afterwards
// holds exactly the notes listed. Temporary save files that no running save holds are deleted on
// the way: they are what a killed save leaves.
std::vector<Item> scanFolder(const std::string& folder, const dulk::FileKey& fileKey, const std::string& defaultTitle,
                             ScanCache& cache, ScanCounts* counts = nullptr);

// The file's size, modification time, inode and device; false when it cannot be read.
bool readStamp(const std::string& path, FileStamp& stamp);

// The names of the sounds in the import folder (".wav" or ".WAV"), sorted byte-wise; empty when the
// folder cannot be opened.
std::vector<std::string> listImportSounds(const std::string& folder);

// The library folders under root: sub-folders whose name does not begin with ".", sorted byte-wise.
std::vector<std::string> listFolders(const std::string& root);

}  // namespace library
