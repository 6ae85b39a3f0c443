/*
 * Joins two views into one new string; an empty folder gives "/name".
 */
#include "base/paths.h"

namespace base {

std::string join(std::string_view folder, std::string_view name) {
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    path.append(folder).append("/").append(name);
    return path;
}

}  // namespace base
