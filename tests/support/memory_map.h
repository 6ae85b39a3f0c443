// What the kernel says about the mapping that holds an address (/proc/self/smaps), and where this
// machine writes core files, for tests of memory that must stay out of cores.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport {

// The two-letter VmFlags of the mapping holding address ("rd", "wr", "dd" for left out of core
// dumps, "lo" for locked, ...); empty when no mapping holds it.
std::vector<std::string> mappingFlags(const void* address);

// Where the core of process pid, crashed with folder as its working folder, is written when the
// kernel writes plain files there ("core" or "core.<pid>"); empty when cores go elsewhere (a pipe to a
// collector, another folder) or are off.
std::string corePath(const std::string& folder, pid_t pid);

// True when bytes occur anywhere in the file.
bool fileContains(const std::string& path, const std::vector<unsigned char>& bytes);

}  // namespace testsupport
