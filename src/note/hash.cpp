#include "note/hash.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <new>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <sodium.h>

namespace dulk {

namespace {

// Fetched once: an explicit fetch spares every digest the provider lookup of EVP_sha256().
const EVP_MD* sha256Method() {
    static EVP_MD* const method = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    if (method == nullptr) {
        // Without SHA-256 no note can be signed or verified; there is nothing sensible to go on with.
        std::fputs("libcrypto offers no SHA-256\n", stderr);
        std::abort();
    }
    return method;
}

}  // namespace

bool ensureSodium() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

Sha256::Sha256() : context_(EVP_MD_CTX_new()) {
    if (context_ == nullptr) throw std::bad_alloc();
    if (EVP_DigestInit_ex2(context_, sha256Method(), nullptr) != 1) {
        EVP_MD_CTX_free(context_);
        throw std::bad_alloc();
    }
}

// Freeing the context wipes its state.
Sha256::~Sha256() { EVP_MD_CTX_free(context_); }

void Sha256::update(const void* data, std::uint64_t length) {
    if (length == 0) return;
    EVP_DigestUpdate(context_, data, static_cast<std::size_t>(length));
}

Digest Sha256::finish() {
    Digest digest{};
    EVP_DigestFinal_ex(context_, digest.data(), nullptr);
    return digest;
}

// RFC 2104 with a key of exactly one half block: the key zero-padded to 64 bytes, XORed with the pads.
Digest hmacSha256(const std::array<std::uint8_t, 32>& key, const void* data, std::uint64_t length) {
    std::uint8_t pad[64];
    for (std::size_t i = 0; i < sizeof pad; ++i) pad[i] = static_cast<std::uint8_t>((i < key.size() ? key[i] : 0) ^ 0x36);
    Sha256 inner;
    inner.update(pad, sizeof pad);
    inner.update(data, length);
    Digest innerDigest = inner.finish();
    for (std::size_t i = 0; i < sizeof pad; ++i) pad[i] = static_cast<std::uint8_t>((i < key.size() ? key[i] : 0) ^ 0x5C);
    Sha256 outer;
    outer.update(pad, sizeof pad);
    outer.update(innerDigest.data(), innerDigest.size());
    const Digest mac = outer.finish();
    OPENSSL_cleanse(pad, sizeof pad);
    OPENSSL_cleanse(innerDigest.data(), innerDigest.size());
    return mac;
}

void randomBytes(void* buffer, std::uint64_t length) {
    if (length == 0) return;
    ensureSodium();
    randombytes_buf(buffer, static_cast<std::size_t>(length));
}

}  // namespace dulk
