// SHA-256 and HMAC-SHA256 over libsodium, plus the random source for new key pairs.
#pragma once

#include <array>
#include <cstdint>

#include <sodium.h>

namespace dulk {

using Digest = std::array<std::uint8_t, 32>;

class Sha256 {
public:
    Sha256();
    void update(const void* data, std::uint64_t length);
    Digest finish();

private:
    crypto_hash_sha256_state state_;
};

Digest hmacSha256(const std::array<std::uint8_t, 32>& key, const void* data, std::uint64_t length);

// Initialises libsodium once; safe to call from any thread, any number of times.
bool ensureSodium();

// Random bytes for the seed of a new key pair (libsodium's generator).
void randomBytes(void* buffer, std::uint64_t length);

}  // namespace dulk
