// The stored forms of a note file: public-signed (body and a footer with the three identities and the
// editor's Ed25519 signature; the only form the program writes), legacy keyed (body and an HMAC under
// the installation's file key) and unsigned version-1 bodies from old files.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "note/body_format.h"
#include "note/model.h"
#include "note/packed_body.h"

namespace dulk {

using FileKey = std::array<std::uint8_t, 32>;

inline constexpr std::size_t kPublicFooterSize = 212;
inline constexpr std::size_t kLegacyTrailerSize = 36;
// The largest body with its footer, so that whatever the writer saves can be read again.
inline constexpr std::uint64_t kMaxNoteFileSize = kMaxBodySize + kPublicFooterSize;

// Writes the public-signed form; the signer must be the note's last editor.
bool savePublicSignedFile(const std::string& path, const Document& note, const SigningIdentity& signer,
                          std::string& error);

// savePublicSignedFile in two steps, so that the slow one can leave the thread that edits the note:
// preparePublicSigned checks the signer and packs the note (a snapshot that later edits do not
// change; the note keeps the new layer codes for its next save), writePublicSigned hashes, signs and
// commits it on any thread. Together they write exactly what savePublicSignedFile writes.
struct PublicSignedNote {
    PackedBody body;
    std::array<PublicIdentity, 3> identities{};  // author, original author, last editor
};
bool preparePublicSigned(Document& note, const SigningIdentity& signer, PublicSignedNote& out, std::string& error);
bool writePublicSigned(const std::string& path, PublicSignedNote& note, const SigningIdentity& signer,
                       std::string& error);
// Writes the legacy keyed form.
bool saveSignedFile(const std::string& path, const Document& note, const FileKey& fileKey, std::string& error);

// Reads any stored form; `note` is replaced only on success. A partial read (`frames`, see
// body_format.h) checks the file exactly as a full one and keeps only the frames asked for.
bool loadSignedFile(const std::string& path, Document& note, const FileKey& fileKey, std::string& error,
                    Frames frames = Frames::All);
bool deserializeSigned(const std::vector<std::uint8_t>& bytes, Document& note, const FileKey& fileKey,
                       std::string& error, Frames frames = Frames::All);
// The bytes end in a public signature footer (whether it verifies is deserializeSigned's to say).
bool hasPublicFooter(const std::vector<std::uint8_t>& bytes);

}  // namespace dulk
