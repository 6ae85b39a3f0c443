#include "base/secret_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

namespace base {

namespace {

std::size_t pageSize() {
    static const std::size_t size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

std::size_t mappedSize(std::size_t bytes) {
    const std::size_t page = pageSize();
    return bytes == 0 ? page : (bytes + page - 1) / page * page;
}

}  // namespace

void* secretAllocate(std::size_t bytes) {
    if (bytes > std::numeric_limits<std::size_t>::max() - pageSize()) throw std::bad_alloc();
    const std::size_t size = mappedSize(bytes);
    void* block = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) throw std::bad_alloc();
    // Left out of core dumps before a secret is ever written there; when the lock limit is spent the
    // pages may be swapped, which is still better than failing to start.
    if (::madvise(block, size, MADV_DONTDUMP) != 0) {
        ::munmap(block, size);
        throw std::bad_alloc();
    }
    (void)::mlock(block, size);
    return block;
}

void secretFree(void* block, std::size_t bytes) noexcept {
    if (block == nullptr) return;
    const std::size_t size = mappedSize(bytes);
    wipe(block, size);
    ::munlock(block, size);
    ::munmap(block, size);
}

void wipe(void* data, std::size_t bytes) noexcept {
    if (bytes != 0) ::explicit_bzero(data, bytes);
}

}  // namespace base
