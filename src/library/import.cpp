/*
 * Asks the filesystem, entry by entry, whether two paths name one file; the error code overload
 * reports failures without throwing.
 */
#include "library/import.h"

#include <filesystem>

namespace library {

std::size_t findSameFile(const std::vector<Item>& items, const std::string& path) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        std::error_code error;
        if (std::filesystem::equivalent(items[i].path, path, error) && !error) return i;
    }
    return items.size();
}

}  // namespace library
