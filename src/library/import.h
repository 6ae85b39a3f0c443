// The check of a note file brought in from elsewhere: whether it already is an entry of the shown
// folder (its bytes are read once within the size limit by base::readFileUpTo).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/item.h"

namespace library {

// The first entry whose file is the same file as path (however either path is written);
// items.size() when none is. A path that cannot be compared matches nothing.
std::size_t findSameFile(const std::vector<Item>& items, const std::string& path);

}  // namespace library
