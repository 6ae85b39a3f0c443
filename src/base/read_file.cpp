/*
 * Reads a whole file into memory, refusing one that is larger than the caller's limit or that
 * outgrows its buffer while being read. The data gathers in a local buffer and moves to the
 * caller's only at the end, so a false result leaves bytes untouched.
 */
#include "base/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>

namespace base {

bool readFileUpTo(const std::string& path, std::uint64_t limit, std::vector<std::uint8_t>& bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || static_cast<std::uint64_t>(info.st_size) > limit) {
        ::close(fd);
        return false;
    }
    std::vector<std::uint8_t> data;
    try {
        // Room beyond the size fstat gave tells a file that grew while it was read.
        const std::uint64_t room = std::min<std::uint64_t>(limit + 1, static_cast<std::uint64_t>(info.st_size) + 4096);
        data.resize(static_cast<std::size_t>(room));
    } catch (const std::bad_alloc&) {
        ::close(fd);
        return false;
    }
    std::size_t got = 0;
    bool ok = true;
    while (got < data.size()) {
        const ssize_t n = ::read(fd, data.data() + got, data.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // A full buffer means that the end of the file was never seen, so the content may be
    // incomplete. An empty file passes, with got at 0.
    if (!ok || got > limit || got == data.size()) return false;
    data.resize(got);
    bytes = std::move(data);
    return true;
}

}  // namespace base
