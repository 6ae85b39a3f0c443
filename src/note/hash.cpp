#include "note/hash.h"

#include <cstddef>

namespace dulk {

bool ensureSodium() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

Sha256::Sha256() {
    crypto_hash_sha256_init(&state_);
}

void Sha256::update(const void* data, std::uint64_t length) {
    if (length == 0) return;
    crypto_hash_sha256_update(&state_, static_cast<const unsigned char*>(data), length);
}

Digest Sha256::finish() {
    Digest digest{};
    crypto_hash_sha256_final(&state_, digest.data());
    sodium_memzero(&state_, sizeof state_);
    return digest;
}

Digest hmacSha256(const std::array<std::uint8_t, 32>& key, const void* data, std::uint64_t length) {
    Digest mac{};
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, key.data(), key.size());
    if (length != 0) crypto_auth_hmacsha256_update(&state, static_cast<const unsigned char*>(data), length);
    crypto_auth_hmacsha256_final(&state, mac.data());
    sodium_memzero(&state, sizeof state);
    return mac;
}

void randomBytes(void* buffer, std::uint64_t length) {
    if (length == 0) return;
    ensureSodium();
    randombytes_buf(buffer, static_cast<std::size_t>(length));
}

}  // namespace dulk
