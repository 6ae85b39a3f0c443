// Stand-ins for the three platform calls the shell needs, until the platform layer lands. The
// platform layer replaces this header and desktop_standins.cpp.
#pragma once

#include <cstdint>
#include <string>

namespace desktop {
std::string dataDirectory();
std::string displayName();
bool randomBytes(void* buffer, std::uint64_t count);
}  // namespace desktop

namespace desktop_standin {
// Tests point the data folder here (empty text: "no data folder").
void setDataDirectory(const std::string& path);
void useRealDataDirectory();
}  // namespace desktop_standin
