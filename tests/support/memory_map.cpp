/*
 * Answers questions about core dumps from Linux's /proc files and from the bytes of a file. A test
 * can look up the flags of a mapping, work out where a crashed process leaves its core, and then
 * search that core for bytes. The three functions share no state.
 */
#include "support/memory_map.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

namespace testsupport {

std::vector<std::string> mappingFlags(const void* address) {
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        unsigned long long start = 0;
        unsigned long long end = 0;
        char dash = 0;
        std::istringstream head(line);
        // A mapping's first line: "start-end perms offset dev inode [path]" in hexadecimal.
        if (head >> std::hex >> start >> dash >> end && dash == '-') {
            // The end is exclusive: an address equal to it belongs to a following mapping, if to
            // any. The result holds for the detail lines up to the next head.
            inside = start <= at && at < end;
            continue;
        }
        if (inside && line.rfind("VmFlags:", 0) == 0) {
            std::istringstream flags(line.substr(8));
            return {std::istream_iterator<std::string>(flags), std::istream_iterator<std::string>()};
        }
    }
    return {};
}

std::string corePath(const std::string& folder, pid_t pid) {
    std::ifstream patternFile("/proc/sys/kernel/core_pattern");
    std::string pattern;
    std::getline(patternFile, pattern);
    std::ifstream usesPidFile("/proc/sys/kernel/core_uses_pid");
    int usesPid = 0;
    usesPidFile >> usesPid;
    std::string name;
    // The kernel's pid switch matters for the plain name only, since core.%p already carries the
    // pid. With pid 4321 both forms can give core.4321. An unreadable pattern stays empty and ends
    // in the last branch.
    if (pattern == "core") {
        name = usesPid != 0 ? "core." + std::to_string(pid) : "core";
    } else if (pattern == "core.%p") {
        name = "core." + std::to_string(pid);
    } else {
        return {};
    }
    return folder + "/" + name;
}

bool fileContains(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ifstream in(path, std::ios::binary);
    // Refusing an empty needle also keeps size() - 1 below from wrapping around.
    if (!in || bytes.empty()) return false;
    // Read in blocks that overlap by one needle less a byte, so no match is split.
    const std::size_t block = 1 << 20;
    std::vector<unsigned char> buffer;
    std::vector<char> chunk(block);
    while (in) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        // The last read is usually short and fails the stream, but gcount still tells how many
        // bytes came, and they are searched before the loop ends.
        buffer.insert(buffer.end(), chunk.begin(), chunk.begin() + in.gcount());
        if (std::search(buffer.begin(), buffer.end(), bytes.begin(), bytes.end()) != buffer.end()) return true;
        // For a needle of 4 bytes the last 3 are kept: too few to hold a match already searched
        // for, enough to complete one that began in this block.
        if (buffer.size() >= bytes.size()) buffer.erase(buffer.begin(), buffer.end() - static_cast<long>(bytes.size() - 1));
    }
    return false;
}

}  // namespace testsupport
