/*
 * Reads and replaces whole files in binary mode, so no byte is translated on the way.
 */
#include "support/file_bytes.h"

#include <fstream>
#include <iterator>

namespace testsupport {

std::vector<std::uint8_t> readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool writeFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Flushing before the check lets a write that the system refuses show in the result.
    return static_cast<bool>(out.flush());
}

}  // namespace testsupport
