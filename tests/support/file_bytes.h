// Whole files as bytes, for tests that prepare inputs or compare what a writer left on disk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// The file's bytes; empty when it cannot be read.
std::vector<std::uint8_t> readFileBytes(const std::string& path);
bool writeFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace testsupport
