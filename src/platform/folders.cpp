// Data folder, account name and secure random bytes.
#include <pwd.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/utf8.h"
#include "platform/native.h"

namespace desktop::native {

namespace {

// Works out where the program keeps its data, creates that folder, and answers small questions
// about the user, the disk and the system's random source. dataDirectory gathers the environment
// and the passwd entry, lets dataDirectoryPath choose a path from them, and passes the result to
// makeFolders. Functions that return text report failure as an empty string, the others as false.
constexpr const char* kDataFolderName = "Tamberlino Studio";

bool absolute(const char* path) {
    return path != nullptr && path[0] == '/';
}

// The passwd entry of the running user, read into buffer; null when there is none.
const passwd* ownEntry(passwd& entry, std::vector<char>& buffer) {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf may give -1 for "no fixed limit"; 16384 bytes is then the starting size.
    buffer.assign(size > 0 ? static_cast<std::size_t>(size) : 16384, '\0');
    for (;;) {
        passwd* found = nullptr;
        const int rc = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found);
        // ERANGE means the entry did not fit. Starting at 16384, the buffer doubles up to 1 MiB,
        // after which the result is null. The strings in entry point into buffer, so callers must
        // keep both alive while using them.
        if (rc == ERANGE && buffer.size() < (1u << 20)) {
            buffer.assign(buffer.size() * 2, '\0');
            continue;
        }
        return rc == 0 ? found : nullptr;
    }
}

bool isFolder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::string dataDirectoryPath(const char* xdgDataHome, const char* home, const char* passwdHome) {
    std::string base;
    // The first absolute path wins; an unset, empty or relative value falls through to the next.
    // "/data//" gives "/data/Tamberlino Studio", and "/" gives "/Tamberlino Studio" without a
    // doubled slash.
    if (absolute(xdgDataHome)) {
        base = xdgDataHome;
    } else if (absolute(home)) {
        base = std::string(home) + "/.local/share";
    } else if (absolute(passwdHome)) {
        base = std::string(passwdHome) + "/.local/share";
    } else {
        return {};
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    if (base != "/") base += '/';
    return base + kDataFolderName;
}

bool makeFolders(const std::string& folder) {
    if (folder.empty()) return false;
    // Creates one level at a time, parents first: "/a/b" tries "/a", then "/a/b". The search
    // starts at 1 to pass over the root slash.
    for (std::size_t slash = folder.find('/', 1); ; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        // Parts ending in a slash come from doubled or trailing slashes and are skipped. Existing
        // folders are accepted and keep their mode; new ones are open to the owner only.
        if (!part.empty() && part.back() != '/' && mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
    }
    // mkdir also reports EEXIST for a plain file, so the final path must be confirmed as a folder.
    return isFolder(folder);
}

std::string dataDirectory() {
    passwd entry{};
    std::vector<char> buffer;
    const passwd* own = ownEntry(entry, buffer);
    const std::string folder =
        dataDirectoryPath(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"), own ? own->pw_dir : nullptr);
    if (!base::validUtf8(folder) || !makeFolders(folder)) return {};
    return folder;
}

std::string displayName() {
    passwd entry{};
    std::vector<char> buffer;
    const passwd* own = ownEntry(entry, buffer);
    if (own == nullptr || own->pw_name == nullptr) return {};
    std::string name = own->pw_name;
    return base::validUtf8(name) ? name : std::string();
}

bool randomBytes(void* buffer, std::uint64_t count) {
    if (count > 0xFFFFFFFFull) return false;
    auto* out = static_cast<unsigned char*>(buffer);
    std::uint64_t done = 0;
    while (done < count) {
        // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
        // continues until the buffer is full. On false the buffer may be partly filled and must
        // not be used.
        const ssize_t got = getrandom(out + done, static_cast<std::size_t>(count - done), 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::uint64_t>(got);
    }
    return true;
}

bool freeSpace(const std::string& path, std::uint64_t& available) {
    struct statvfs info {};
    if (::statvfs(path.c_str(), &info) != 0) return false;
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize. Both are widened
    // before multiplying: 2000000 blocks of 4096 bytes make 8192000000, beyond 32 bits.
    available = static_cast<std::uint64_t>(info.f_bavail) * static_cast<std::uint64_t>(info.f_frsize);
    return true;
}

}  // namespace desktop::native
