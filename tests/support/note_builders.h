// Builders of known-good notes and identities for tests of every module.
#pragma once

#include <cstdint>
#include <string_view>

#include "note/model.h"

namespace testsupport {

// Fixed WKIDs of minimalNote(): the note (its own root) and its one person (author, original author, editor).
inline constexpr std::string_view kNoteWkid = "A1B2C3D4E5F60718";
inline constexpr std::string_view kPersonWkid = "0F1E2D3C4B5A6978";
inline constexpr std::uint64_t kCreatedAt = 1700000000;

// The smallest valid note: an original with one transparent frame, no tracks, the built-in palette,
// fixed WKIDs and times, names but no public identities.
dulk::Document minimalNote();

// A deterministic signing identity: the Ed25519 key pair of a 32-byte seed filled with `seed`,
// a device tag and a file key derived from the same byte. Different seeds give different identities.
dulk::SigningIdentity fixedIdentity(std::uint8_t seed = 1);

// Makes `identity` the note's author, original author and editor (names, WKIDs, identities), as for
// an original note created and saved by one person.
void stampCreator(dulk::Document& note, const dulk::SigningIdentity& identity, std::string_view name);

// Makes `identity` the note's last editor only (name, WKID, identity), as a save does.
void stampEditor(dulk::Document& note, const dulk::SigningIdentity& identity, std::string_view name);

}  // namespace testsupport
