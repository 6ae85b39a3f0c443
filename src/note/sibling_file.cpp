#include "note/sibling_file.h"

#include <fcntl.h>
#include <unistd.h>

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

}  // namespace

SiblingFile::~SiblingFile() {
    discard();
}

bool SiblingFile::create(const std::string& target) {
    discard();
    if (target.empty()) return false;
    target_ = target;
    const std::string temporary = temporarySavePath(target);
    // Exclusive creation: never reuse or follow whatever might already lie under that name.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    file_ = ::fdopen(fd, "wb");
    if (file_ == nullptr) {
        ::close(fd);
        ::unlink(temporary.c_str());
        return false;
    }
    temporary_ = temporary;
    good_ = true;
    finished_ = false;
    return true;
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
        return false;
    }
    finished_ = true;
    return true;
}

bool SiblingFile::replaceTarget() {
    if (!finished_) return false;
    finished_ = false;
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
        std::remove(temporary_.c_str());
        temporary_.clear();
        return false;
    }
    temporary_.clear();
    syncParentFolder(target_);
    return true;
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
}

}  // namespace dulk
