// Identifiers (WKIDs, fingerprints) and the device-bound derivations. All pure functions.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "note/model.h"

namespace dulk {

// True when neither the public key nor the device tag is all zero bytes.
bool hasPublicIdentity(const PublicIdentity& identity);

// A fresh WKID from random key and value bytes and a purpose word ("note", "spinoff", ...).
std::string deriveWkid(const std::array<std::uint8_t, 32>& key, const std::array<std::uint8_t, 16>& value,
                       std::string_view purpose);
// A person's WKID; empty when the identity is absent.
std::string deriveWkid(const PublicIdentity& identity);
// 64 lower-case hex digits naming the public key; empty when the identity is absent.
std::string identityFingerprint(const PublicIdentity& identity);

std::array<std::uint8_t, 16> deriveDeviceTag(std::span<const std::uint8_t> material);
std::array<std::uint8_t, 32> deriveDeviceWrapKey(std::span<const std::uint8_t> material,
                                                 const std::array<std::uint8_t, 16>& salt);

}  // namespace dulk
