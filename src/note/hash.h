// SHA-256 and HMAC-SHA256 over OpenSSL's libcrypto (EVP), which uses the CPU's SHA instructions where
// it has them; plus the random source for new key pairs (libsodium's generator).
#pragma once

#include <array>
#include <cstdint>

struct evp_md_ctx_st;

namespace dulk {

using Digest = std::array<std::uint8_t, 32>;

// One digest: construct, update any number of times, finish once. Throws std::bad_alloc when the
// hashing context cannot be allocated, like any other small allocation.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(const void* data, std::uint64_t length);
    Digest finish();

private:
    evp_md_ctx_st* context_;
};

Digest hmacSha256(const std::array<std::uint8_t, 32>& key, const void* data, std::uint64_t length);

// Initialises libsodium once; safe to call from any thread, any number of times.
bool ensureSodium();

// Random bytes for the seed of a new key pair (libsodium's generator).
void randomBytes(void* buffer, std::uint64_t length);

}  // namespace dulk
