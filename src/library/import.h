// The checks of a note file brought in from elsewhere: its bytes read once within the size limit,
// and whether it already is an entry of the shown folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/item.h"

namespace library {

// Reads the whole file into bytes; false (bytes untouched) when it cannot be opened or read, holds
// more than limit bytes (also when it grows while being read) or memory runs out.
bool readImportFile(const std::string& path, std::uint64_t limit, std::vector<std::uint8_t>& bytes);

// The first entry whose file is the same file as path (however either path is written);
// items.size() when none is. A path that cannot be compared matches nothing.
std::size_t findSameFile(const std::vector<Item>& items, const std::string& path);

}  // namespace library
