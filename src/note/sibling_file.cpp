#include "note/sibling_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "note/atomic_commit.h"

namespace dulk {

namespace {

// Makes the rename itself durable; a folder that cannot be synced is no reason to fail.
void syncParentFolder(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// A scan may take a new temporary file for a leftover in the moment between its creation and its
// lock, and remove it; the writer then starts again under a new name, a few times at most.
constexpr int kCreateAttempts = 4;

// Takes the writer's lock on a file it has just created; false when a scan removed the file first.
// Where the file system has no flock the writer goes on unlocked: scans cannot lock there either,
// so they never remove anything.
bool holdNewFile(int fd) {
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) return true;
    }
    struct stat info {};
    return ::fstat(fd, &info) == 0 && info.st_nlink > 0;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Drops the leading decimal digits of text; false when there are none.
bool skipDigits(std::string_view& text) {
    std::size_t n = 0;
    while (n < text.size() && isDigit(text[n])) ++n;
    text.remove_prefix(n);
    return n > 0;
}

}  // namespace

std::string temporarySaveTarget(std::string_view name) {
    const std::size_t at = name.rfind(".tmp-");
    if (at == std::string_view::npos || at == 0) return {};
    std::string_view numbers = name.substr(at + 5);
    if (!numbers.empty() && numbers.front() == '-') numbers.remove_prefix(1);
    if (!skipDigits(numbers) || numbers.empty() || numbers.front() != '-') return {};
    numbers.remove_prefix(1);
    if (!skipDigits(numbers) || !numbers.empty()) return {};
    return std::string(name.substr(0, at));
}

bool removeAbandonedTemporary(const std::string& path) {
    // Non-blocking and no links followed: whatever lies under such a name, opening it must not hang.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat held {};
    struct stat named {};
    bool removed = false;
    // Removed only while this lock is held and only when the name still leads to the locked file.
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::lstat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
        removed = ::unlink(path.c_str()) == 0;
    }
    ::close(fd);
    return removed;
}

SiblingFile::~SiblingFile() {
    discard();
}

bool SiblingFile::create(const std::string& target) {
    discard();
    if (target.empty()) return false;
    target_ = target;
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        const std::string temporary = temporarySavePath(target);
        // Exclusive creation: never reuse or follow whatever might already lie under that name.
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) return false;
        if (!holdNewFile(fd)) {
            ::close(fd);
            continue;
        }
        lock_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        file_ = lock_ < 0 ? nullptr : ::fdopen(fd, "wb");
        if (file_ == nullptr) {
            ::unlink(temporary.c_str());
            ::close(fd);
            release();
            return false;
        }
        temporary_ = temporary;
        good_ = true;
        finished_ = false;
        return true;
    }
    return false;
}

void SiblingFile::release() {
    if (lock_ >= 0) ::close(lock_);
    lock_ = -1;
}

bool SiblingFile::write(const void* data, std::size_t length) {
    if (!good()) return false;
    if (length != 0 && std::fwrite(data, 1, length, file_) != length) good_ = false;
    return good_;
}

bool SiblingFile::flush() {
    if (!good()) return false;
    if (std::fflush(file_) != 0) good_ = false;
    return good_;
}

bool SiblingFile::seek(std::uint64_t offset) {
    if (!good()) return false;
    if (::fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0) good_ = false;
    return good_;
}

bool SiblingFile::seekToEnd() {
    if (!good()) return false;
    if (::fseeko(file_, 0, SEEK_END) != 0) good_ = false;
    return good_;
}

std::uint64_t SiblingFile::position() {
    if (!good()) return 0;
    const off_t at = ::ftello(file_);
    if (at < 0) {
        good_ = false;
        return 0;
    }
    return static_cast<std::uint64_t>(at);
}

bool SiblingFile::finish() {
    if (file_ == nullptr) return false;
    bool ok = good_ && std::fflush(file_) == 0 && ::fsync(::fileno(file_)) == 0;
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    good_ = false;
    if (!ok) {
        std::remove(temporary_.c_str());
        temporary_.clear();
        release();
        return false;
    }
    finished_ = true;
    return true;
}

bool SiblingFile::replaceTarget() {
    if (!finished_) return false;
    finished_ = false;
    // Still locked while it is renamed, so that no scan takes a finished file for a leftover.
    const bool renamed = std::rename(temporary_.c_str(), target_.c_str()) == 0;
    if (!renamed) std::remove(temporary_.c_str());
    temporary_.clear();
    release();
    if (renamed) syncParentFolder(target_);
    return renamed;
}

void SiblingFile::discard() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    good_ = false;
    finished_ = false;
    if (!temporary_.empty()) {
        std::remove(temporary_.c_str());
        temporary_.clear();
    }
    release();
}

}  // namespace dulk
