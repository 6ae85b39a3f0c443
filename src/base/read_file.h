// Reading a whole file of bounded size, for files that come from outside the program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace base {

// Reads the whole file into bytes; false (bytes untouched) when it cannot be opened or read, holds
// more than limit bytes (also when it grows while being read) or memory runs out.
bool readFileUpTo(const std::string& path, std::uint64_t limit, std::vector<std::uint8_t>& bytes);

}  // namespace base
