// Memory for secret keys: every block has pages of its own, left out of core dumps and locked in
// memory where the limit allows (so it is not written to swap either), and is wiped before it is
// given back. A copy in ordinary memory defeats all that: keep secrets in these types from the moment
// they are made or read.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

namespace base {

// Pages for at least `bytes` bytes, zeroed; throws std::bad_alloc when none can be had.
void* secretAllocate(std::size_t bytes);
// Wipes and unmaps what secretAllocate gave for the same byte count.
void secretFree(void* block, std::size_t bytes) noexcept;
// Zeroes bytes in a way the compiler may not leave out.
void wipe(void* data, std::size_t bytes) noexcept;

template <class T>
struct SecretAllocator {
    using value_type = T;
    SecretAllocator() = default;
    template <class U>
    SecretAllocator(const SecretAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(secretAllocate(n * sizeof(T)));
    }
    void deallocate(T* block, std::size_t n) noexcept { secretFree(block, n * sizeof(T)); }
    friend bool operator==(const SecretAllocator&, const SecretAllocator&) { return true; }
};

// Secret bytes of any length. Growing it never leaves an old copy behind: every block is wiped as it
// is given back.
using SecretBytes = std::vector<std::uint8_t, SecretAllocator<std::uint8_t>>;

// A fixed number of secret bytes, zero at first. Copies are deep; there is no move, so that an object
// copied from keeps its bytes.
template <std::size_t N>
class SecretArray {
public:
    SecretArray() : bytes_(static_cast<std::uint8_t*>(secretAllocate(N))) {}
    SecretArray(const SecretArray& other) : SecretArray() { std::copy_n(other.bytes_, N, bytes_); }
    SecretArray& operator=(const SecretArray& other) {
        std::copy_n(other.bytes_, N, bytes_);
        return *this;
    }
    ~SecretArray() { secretFree(bytes_, N); }

    std::uint8_t* data() { return bytes_; }
    const std::uint8_t* data() const { return bytes_; }
    static constexpr std::size_t size() { return N; }
    std::uint8_t* begin() { return bytes_; }
    std::uint8_t* end() { return bytes_ + N; }
    const std::uint8_t* begin() const { return bytes_; }
    const std::uint8_t* end() const { return bytes_ + N; }
    std::uint8_t& operator[](std::size_t i) { return bytes_[i]; }
    std::uint8_t operator[](std::size_t i) const { return bytes_[i]; }
    void fill(std::uint8_t value) { std::fill_n(bytes_, N, value); }
    void wipe() { base::wipe(bytes_, N); }

    friend bool operator==(const SecretArray& a, const SecretArray& b) { return std::equal(a.begin(), a.end(), b.begin()); }

private:
    std::uint8_t* bytes_;
};

}  // namespace base
