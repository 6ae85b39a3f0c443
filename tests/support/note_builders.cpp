/*
 * Fills in notes and signing identities from constants and a one-byte seed, so repeated runs get
 * the same values. A test takes minimalNote and, when it needs real identities, stamps one from
 * fixedIdentity on it. stampCreator also overwrites the editor, so stampEditor has to come after
 * it.
 */
#include "support/note_builders.h"

#include <sodium.h>

#include <string>

#include "note/hash.h"
#include "note/ids.h"

namespace testsupport {

dulk::Document minimalNote() {
    dulk::Document note;
    dulk::Metadata& m = note.metadata;
    m.title = "Test note";
    m.authorName = "Tester";
    m.originalAuthorName = "Tester";
    m.editorName = "Tester";
    m.authorId = std::string(kPersonWkid);
    m.originalAuthorId = std::string(kPersonWkid);
    m.editorId = std::string(kPersonWkid);
    m.noteId = std::string(kNoteWkid);
    m.rootId = std::string(kNoteWkid);
    m.createdAt = kCreatedAt;
    m.modifiedAt = kCreatedAt;
    note.frames.emplace_back();
    return note;
}

dulk::SigningIdentity fixedIdentity(std::uint8_t seed) {
    // libsodium has to be initialised before its functions are used.
    dulk::ensureSodium();
    dulk::SigningIdentity identity;
    std::array<std::uint8_t, crypto_sign_SEEDBYTES> seedBytes;
    seedBytes.fill(seed);
    crypto_sign_seed_keypair(identity.publicIdentity.publicKey.data(), identity.secretKey.data(), seedBytes.data());
    identity.publicIdentity.deviceTag = dulk::deriveDeviceTag(std::array<std::uint8_t, 2>{seed, 0x7A});
    // XOR with a constant keeps different seeds apart: seed 1 fills the key with 0xA4, seed 2 with
    // 0xA7.
    identity.fileKey.fill(static_cast<std::uint8_t>(seed ^ 0xA5));
    return identity;
}

void stampCreator(dulk::Document& note, const dulk::SigningIdentity& identity, std::string_view name) {
    dulk::Metadata& m = note.metadata;
    // The WKID is derived from the same public identity that is stored below, so the ids and
    // identities in the note agree. The note's own ids and times are left alone.
    const std::string wkid = dulk::deriveWkid(identity.publicIdentity);
    m.authorName = m.originalAuthorName = m.editorName = std::string(name);
    m.authorId = m.originalAuthorId = m.editorId = wkid;
    m.authorIdentity = m.originalAuthorIdentity = m.editorIdentity = identity.publicIdentity;
}

void stampEditor(dulk::Document& note, const dulk::SigningIdentity& identity, std::string_view name) {
    dulk::Metadata& m = note.metadata;
    m.editorName = std::string(name);
    m.editorId = dulk::deriveWkid(identity.publicIdentity);
    m.editorIdentity = identity.publicIdentity;
}

}  // namespace testsupport
