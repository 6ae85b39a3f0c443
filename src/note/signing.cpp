/*
 * Makes Ed25519 key pairs, seals the secret key together with the file key into one encrypted
 * block, opens such a block again, and signs messages. Each operation returns false with a fixed
 * message on failure and writes its result only on success, when it also clears the error. Sealing
 * and unsealing share one plaintext layout, and signing relies on libsodium keeping the public key
 * in the second half of the secret key.
 */
#include "note/signing.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include <sodium.h>

#include "note/hash.h"
#include "note/ids.h"

namespace dulk {

namespace {

constexpr const char* kCreateFailed = "could not create Ed25519 signing identity";
constexpr const char* kSealFailed = "could not encrypt signing key";
constexpr const char* kUnsealFailed = "identity key cannot be opened on this console";
constexpr const char* kSignRefused = "invalid signing identity or request message";
constexpr const char* kSignFailed = "could not sign Gallery request";

// The copies and fills below use these sizes as plain numbers, so a library with other sizes must
// not compile.
static_assert(crypto_secretbox_ZEROBYTES == 32 && crypto_secretbox_BOXZEROBYTES == 16);
static_assert(crypto_secretbox_KEYBYTES == 32 && crypto_secretbox_NONCEBYTES == 24);
static_assert(crypto_sign_SECRETKEYBYTES == 64 && crypto_sign_PUBLICKEYBYTES == 32 && crypto_sign_BYTES == 64);

// Plaintext of the sealed block: the NaCl zero prefix, the secret key, the file key. It holds secrets,
// so it is wiped whatever happens.
struct SealPlaintext {
    // 32 zero bytes, 64 of secret key and 32 of file key make 128. The initialization matters:
    // crypto_secretbox requires the leading 32 bytes to be zero.
    std::array<std::uint8_t, 128> bytes{};
    ~SealPlaintext() { sodium_memzero(bytes.data(), bytes.size()); }
};

}  // namespace

bool createSigningIdentity(const DeviceTag& deviceTag, SigningIdentity& identity, std::string& error) {
    const bool tagPresent = std::any_of(deviceTag.begin(), deviceTag.end(), [](std::uint8_t b) { return b != 0; });
    if (!tagPresent || !ensureSodium()) {
        error = kCreateFailed;
        return false;
    }
    // Built aside so that a failed call leaves the caller's identity as it was.
    std::array<std::uint8_t, 32> publicKey{};
    base::SecretArray<64> secretKey;
    if (crypto_sign_keypair(publicKey.data(), secretKey.data()) != 0) {
        error = kCreateFailed;
        return false;
    }
    // Only the key pair and the tag are replaced; identity.fileKey keeps what it held.
    identity.publicIdentity.publicKey = publicKey;
    identity.publicIdentity.deviceTag = deviceTag;
    identity.secretKey = secretKey;
    error.clear();
    return true;
}

// The nonce is not stored in the block, so the caller must keep it for unsealing, and must not use
// it again with the same key for other contents.
bool sealSigningSecret(const SigningIdentity& identity, const SealKey& key, const SealNonce& nonce,
                       SealedSecret& sealed, std::string& error) {
    if (!ensureSodium()) {
        error = kSealFailed;
        return false;
    }
    SealPlaintext plain;
    std::memcpy(plain.bytes.data() + 32, identity.secretKey.data(), 64);
    std::memcpy(plain.bytes.data() + 96, identity.fileKey.data(), 32);
    SealedSecret block{};
    // The output is as long as the input: 16 zero bytes, the 16-byte authenticator, then 96
    // encrypted bytes.
    if (crypto_secretbox(block.data(), plain.bytes.data(), plain.bytes.size(), nonce.data(), key.data()) != 0) {
        error = kSealFailed;
        return false;
    }
    sealed = block;
    error.clear();
    return true;
}

bool unsealSigningSecret(const SealedSecret& sealed, const SealKey& key, const SealNonce& nonce,
                         SigningIdentity& identity, std::string& error) {
    SealPlaintext plain;
    // crypto_secretbox_open requires the first 16 bytes to be zero; they carry nothing, so a copy with
    // them cleared is opened and the caller's bytes 0 to 15 are never examined.
    SealedSecret block = sealed;
    std::fill(block.begin(), block.begin() + 16, std::uint8_t{0});
    const bool opened = ensureSodium() &&
        crypto_secretbox_open(plain.bytes.data(), block.data(), block.size(), nonce.data(), key.data()) == 0;
    // The prefix test cannot stand alone: if opening was never attempted, plain is still all zeros
    // and would pass it.
    const bool zeroPrefix = std::all_of(plain.bytes.begin(), plain.bytes.begin() + 32, [](std::uint8_t b) { return b == 0; });
    if (!opened || !zeroPrefix) {
        error = kUnsealFailed;
        return false;
    }
    // Only the two secrets are restored. The public identity is the caller's to supply, and
    // signMessage refuses it if its key does not belong to this secret key.
    std::memcpy(identity.secretKey.data(), plain.bytes.data() + 32, 64);
    std::memcpy(identity.fileKey.data(), plain.bytes.data() + 96, 32);
    error.clear();
    return true;
}

bool signMessage(const SigningIdentity& identity, const void* message, std::uint64_t length,
                 Signature& signature, std::string& error) {
    const PublicIdentity& pub = identity.publicIdentity;
    // The first length test keeps the addition in the second from wrapping: a length 10 below the
    // 64-bit maximum plus 64 would come out as 53. An empty message may be null, any other may
    // not.
    if (!hasPublicIdentity(pub) || (length != 0 && message == nullptr) ||
        std::memcmp(pub.publicKey.data(), identity.secretKey.data() + 32, 32) != 0 ||
        length > std::numeric_limits<std::uint64_t>::max() - crypto_sign_BYTES ||
        length + crypto_sign_BYTES > std::numeric_limits<std::size_t>::max()) {
        error = kSignRefused;
        return false;
    }
    if (!ensureSodium()) {
        error = kSignFailed;
        return false;
    }
    // crypto_sign puts the 64-byte signature in front of a copy of the message, so a 32-byte
    // digest needs 96 bytes here. Only the signature is handed out.
    std::vector<std::uint8_t> signedMessage;
    try {
        signedMessage.assign(static_cast<std::size_t>(length + crypto_sign_BYTES), 0);
    } catch (const std::bad_alloc&) {
        error = kSignFailed;
        return false;
    }
    // The empty message may come as a null pointer; libsodium still wants a valid one.
    static const unsigned char emptyMessage = 0;
    const auto* bytes = length == 0 ? &emptyMessage : static_cast<const unsigned char*>(message);
    unsigned long long signedLength = 0;
    const bool ok = crypto_sign(signedMessage.data(), &signedLength, bytes, length, identity.secretKey.data()) == 0 &&
        signedLength == length + crypto_sign_BYTES;
    if (ok) std::memcpy(signature.data(), signedMessage.data(), crypto_sign_BYTES);
    // Wiped on success and failure alike, since the buffer may hold a copy of the message.
    sodium_memzero(signedMessage.data(), signedMessage.size());
    if (!ok) {
        error = kSignFailed;
        return false;
    }
    error.clear();
    return true;
}

}  // namespace dulk
