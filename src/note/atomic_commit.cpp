#include "note/atomic_commit.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dulk {

namespace {

std::atomic<std::uint64_t> sequence{0};

bool writeAll(int fd, const std::uint8_t* data, std::size_t length) {
    while (length > 0) {
        const ssize_t written = ::write(fd, data, length);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (written == 0) return false;
        data += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

std::string parentFolder(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Makes the rename itself durable. Some file systems cannot sync a folder; the new content is already
// in place by then, so this stays best effort.
void syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

std::string temporarySavePath(const std::string& path) {
    const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch()).count();
    const std::uint64_t number = sequence.fetch_add(1);
    return path + ".tmp-" + std::to_string(now) + "-" + std::to_string(number);
}

bool commitBytes(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& error) {
    if (path.empty()) {
        error = "empty save path";
        return false;
    }
    const std::string temporary = temporarySavePath(path);
    // Exclusive creation: never reuse or follow whatever might already lie under that name.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = "could not create temporary save file";
        return false;
    }
    const bool written = writeAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        ::unlink(temporary.c_str());
        error = "could not write complete temporary save file";
        return false;
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        error = "could not replace save file";
        return false;
    }
    syncFolder(parentFolder(path));
    error.clear();
    return true;
}

}  // namespace dulk
