// The installation's Ed25519 signing identity: creation, sealing of its secret half for storage,
// and detached signatures (libsodium's NaCl interface).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "note/model.h"

namespace dulk {

using DeviceTag = std::array<std::uint8_t, 16>;
using SealKey = std::array<std::uint8_t, 32>;
using SealNonce = std::array<std::uint8_t, 24>;
using SealedSecret = std::array<std::uint8_t, 128>;  // 16 zero bytes, authenticator, enciphered keys
using Signature = std::array<std::uint8_t, 64>;

// A fresh key pair bound to the device tag. fileKey is left as it was: the caller provides it.
bool createSigningIdentity(const DeviceTag& deviceTag, SigningIdentity& identity, std::string& error);

// Seals secretKey and fileKey under key and nonce (XSalsa20-Poly1305). The public identity is not
// sealed: whoever stores the block keeps it beside it.
bool sealSigningSecret(const SigningIdentity& identity, const SealKey& key, const SealNonce& nonce,
                       SealedSecret& sealed, std::string& error);

// Restores secretKey and fileKey; the public identity is not touched, so the caller fills it from its
// own record and checks it against bytes 32 to 63 of the secret key.
bool unsealSigningSecret(const SealedSecret& sealed, const SealKey& key, const SealNonce& nonce,
                         SigningIdentity& identity, std::string& error);

// The detached Ed25519 signature of the message. A null message is allowed only with length 0.
bool signMessage(const SigningIdentity& identity, const void* message, std::uint64_t length,
                 Signature& signature, std::string& error);

}  // namespace dulk
