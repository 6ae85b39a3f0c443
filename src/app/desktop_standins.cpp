/*
 * Asks the operating system for the data folder, the login name and random bytes, reporting
 * failure as an empty string or false. An override held for the whole process goes before the
 * environment lookup.
 */
#include "app/desktop_standins.h"

#include <pwd.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>

namespace {

// An override holding empty text still counts as set, so dataDirectory returns "" for it;
// resetting the optional brings back the real lookup.
std::optional<std::string>& overrideFolder() {
    static std::optional<std::string> folder;
    return folder;
}

std::string homeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return home;
    const passwd* entry = getpwuid(getuid());
    return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

}  // namespace

namespace desktop {

std::string dataDirectory() {
    if (overrideFolder()) return *overrideFolder();
    std::string base;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative path is ignored here, as it would depend on the working directory; the home
    // folder is used instead.
    if (xdg != nullptr && xdg[0] == '/') {
        base = xdg;
    } else {
        const std::string home = homeFolder();
        if (home.empty()) return "";
        base = home + "/.local/share";
    }
    const std::string folder = base + "/Tamberlino Studio";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // A folder that already exists is no error, so later starts pass this check too.
    if (error || !std::filesystem::is_directory(folder, error)) return "";
    return folder;
}

std::string displayName() {
    const passwd* entry = getpwuid(getuid());
    return entry != nullptr && entry->pw_name != nullptr ? entry->pw_name : "";
}

bool randomBytes(void* buffer, std::uint64_t count) {
    if (count > 4294967295ULL) return false;
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::uint64_t done = 0;
    while (done < count) {
        // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
        // goes on from done. After a false return the buffer may be partly filled.
        const ssize_t got = getrandom(bytes + done, count - done, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::uint64_t>(got);
    }
    return true;
}

}  // namespace desktop

namespace desktop_standin {
void setDataDirectory(const std::string& path) { overrideFolder() = path; }
void useRealDataDirectory() { overrideFolder().reset(); }
}  // namespace desktop_standin
