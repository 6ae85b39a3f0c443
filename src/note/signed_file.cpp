/*
 * Stores a note as its packed body followed by a trailer that vouches for it, and reads such files
 * back. A public save checks the signer and packs the note, completes the body's head, hashes
 * label, body and identities, signs that digest and streams body and footer out. Loading looks for
 * a marker at a fixed distance from the end, which decides whether a signature, an HMAC or neither
 * is checked before the body is decoded. Writer and reader share the footer offsets and the hash
 * order, so the two sides must change together.
 */
#include "note/signed_file.h"

#include <cstring>
#include <new>

#include <sodium.h>

#include "note/atomic_commit.h"
#include "note/hash.h"
#include "note/ids.h"
#include "note/labels.h"
#include "note/sibling_file.h"
#include "note/signing.h"
#include "note/validate.h"

namespace dulk {

namespace {

// A marker opens its trailer rather than ending the file: in a 1000-byte file the public one sits
// at offset 788 (1000 - 212) and the legacy one at 964 (1000 - 36).
constexpr const char kPublicMarker[4] = {'D', 'U', 'L', '3'};
constexpr const char kLegacyMarker[4] = {'D', 'U', 'L', 'S'};
// Three identities of a 32-byte key and a 16-byte tag, 144 bytes. With the 4-byte marker before
// them and the 64-byte signature after them they fill the 212-byte footer.
constexpr std::size_t kIdentityBytes = 3 * 48;

bool fail(std::string& error, const char* message) {
    error = message;
    return false;
}

void putIdentity(std::uint8_t* out, const PublicIdentity& identity) {
    std::memcpy(out, identity.publicKey.data(), 32);
    std::memcpy(out + 32, identity.deviceTag.data(), 16);
}

PublicIdentity identityAt(const std::uint8_t* p) {
    PublicIdentity identity;
    std::memcpy(identity.publicKey.data(), p, 32);
    std::memcpy(identity.deviceTag.data(), p + 32, 16);
    return identity;
}

// What the editor signs: the label, the body and the three identities as the footer holds them.
Digest publicSignatureDigest(const std::uint8_t* body, std::size_t bodySize, const std::uint8_t* identities) {
    // The order must match the hashing in writePublicSigned, which feeds the same bytes piece by
    // piece; otherwise no saved file would verify. The marker and the signature are not part of
    // the digest.
    Sha256 hash;
    hash.update(kSignatureLabel.data(), kSignatureLabel.size());
    hash.update(body, bodySize);
    hash.update(identities, kIdentityBytes);
    return hash.finish();
}

// The editor is recorded twice, as an id and as a public identity, and both must lead to the
// signer. The id is derived afresh from the signer's identity instead of being taken on its word.
bool signerIsLastEditor(const Metadata& m, const SigningIdentity& signer) {
    const PublicIdentity& mine = signer.publicIdentity;
    return hasPublicIdentity(mine) && sameId(deriveWkid(mine), m.editorId) && hasPublicIdentity(m.editorIdentity) &&
        m.editorIdentity.publicKey == mine.publicKey && m.editorIdentity.deviceTag == mine.deviceTag;
}

// Packs a note that the signer last edited; Note is Document (codes kept) or const Document.
template <class Note>
bool prepare(Note& note, const SigningIdentity& signer, PublicSignedNote& out, std::string& error) {
    const Metadata& m = note.metadata;
    if (!signerIsLastEditor(m, signer)) return fail(error, "document last editor does not match signing identity");
    PublicSignedNote prepared;
    if (!packBody(note, prepared.body, error)) return false;
    // This is the footer order. The reader verifies with the third identity, so the last editor
    // has to stay last.
    prepared.identities = {m.authorIdentity, m.originalAuthorIdentity, m.editorIdentity};
    out = std::move(prepared);
    return true;
}

// Gathers small pieces into large writes; pieces as large as the buffer go straight through.
class StagedWriter {
public:
    explicit StagedWriter(SiblingFile& file) : file_(file) { buffer_.reserve(kSize); }
    void write(const std::uint8_t* data, std::size_t length) {
        // Emptying the buffer first keeps the file in order, also when the new piece bypasses it.
        // With 1,048,570 bytes held, a 9-byte layer prefix would pass the 1,048,576 limit, so the
        // held bytes go out and the prefix starts the next batch.
        if (buffer_.size() + length > kSize) flush();
        if (length >= kSize) {
            file_.write(data, length);
            return;
        }
        buffer_.insert(buffer_.end(), data, data + length);
    }
    // The results of the single writes are ignored because SiblingFile failures are sticky: good()
    // here reports an error from any earlier write too. The destructor does not flush, so this
    // must be the last call.
    bool flush() {
        file_.write(buffer_.data(), buffer_.size());
        buffer_.clear();
        return file_.good();
    }

private:
    static constexpr std::size_t kSize = 1 << 20;
    SiblingFile& file_;
    std::vector<std::uint8_t> buffer_;
};

bool readPublicSigned(const std::uint8_t* data, std::size_t size, Document& target, std::string& error,
                      Frames frames) {
    // The subtraction relies on dispatch having checked that size is at least kPublicFooterSize. A
    // file of exactly 212 bytes gives an empty body, which the version check below refuses.
    const std::uint8_t* footer = data + size - kPublicFooterSize;
    const std::uint8_t* identities = footer + 4;
    const PublicIdentity author = identityAt(identities);
    const PublicIdentity original = identityAt(identities + 48);
    const PublicIdentity editor = identityAt(identities + 96);
    // The editor's key verifies the signature, so this identity cannot be absent. The other two
    // are not tested here.
    if (!hasPublicIdentity(editor)) return fail(error, "public identity footer is invalid");
    const std::size_t bodySize = size - kPublicFooterSize;
    // The length test comes first because bytes 4 and 5 hold the version and must lie inside the
    // body, not in the footer.
    if (bodySize < 6 || data[4] != 3 || data[5] != 0) return fail(error, "unsupported public signed Tamberlino version");
    const Digest digest = publicSignatureDigest(data, bodySize, identities);
    // The signature starts at 148, after the 4-byte marker and 144 bytes of identities. Decoding
    // starts only once it has verified.
    if (!ensureSodium() ||
        crypto_sign_verify_detached(footer + 148, digest.data(), digest.size(), editor.publicKey.data()) != 0)
        return fail(error, "Tamberlino public signature is invalid");
    // The signature covers the bytes as stored; the older layout is tried by reading the version
    // field as 1, never by changing the caller's bytes.
    Document note;
    if (!detail::deserializeBody(data, bodySize, 0, note, error, frames) &&
        !detail::deserializeBody(data, bodySize, 1, note, error, frames))
        return false;
    // The identities come from the signed footer and are set before validateRead, so that
    // validation sees the note as the caller will get it.
    note.metadata.authorIdentity = author;
    note.metadata.originalAuthorIdentity = original;
    note.metadata.editorIdentity = editor;
    if (!validateRead(note, detail::bodyFrameCount(data), error)) return false;
    target = std::move(note);
    error.clear();
    return true;
}

bool readLegacy(const std::uint8_t* data, std::size_t size, Document& target, const FileKey& fileKey,
                std::string& error, Frames frames) {
    const std::size_t bodySize = size - kLegacyTrailerSize;
    // The HMAC covers the body alone; the marker between body and HMAC is left out, just as in
    // saveSignedFile. The comparison takes the same time wherever the bytes differ.
    const Digest mac = hmacSha256(fileKey, data, bodySize);
    if (sodium_memcmp(mac.data(), data + bodySize + 4, mac.size()) != 0)
        return fail(error, "Tamberlino signature is invalid");
    if (bodySize < 6 || data[5] != 0 || (data[4] != 2 && data[4] != 3))
        return fail(error, "unsupported signed Tamberlino version");
    // Marked version 2 or 3, such a body is read with the version-3 layout, or failing that version 1.
    return detail::deserializeBody(data, bodySize, 3, target, error, frames) ||
        detail::deserializeBody(data, bodySize, 1, target, error, frames);
}

// Trailers are looked for before the version is read, and each size test keeps the marker's offset
// from going below zero. Without a trailer only version 1 is accepted, so a version-3 body that
// lost its footer is refused instead of being read unsigned.
bool dispatch(const std::uint8_t* data, std::size_t size, Document& note, const FileKey& fileKey, std::string& error,
              Frames frames) {
    if (size >= kPublicFooterSize && std::memcmp(data + size - kPublicFooterSize, kPublicMarker, 4) == 0)
        return readPublicSigned(data, size, note, error, frames);
    if (size >= kLegacyTrailerSize && std::memcmp(data + size - kLegacyTrailerSize, kLegacyMarker, 4) == 0)
        return readLegacy(data, size, note, fileKey, error, frames);
    // Up to 5 bytes there is no data[5] to look at, so such input goes to the body reader, which
    // reports the error.
    if (size <= 5 || (data[4] == 1 && data[5] == 0))
        return detail::deserializeBody(data, size, 0, note, error, frames);
    return fail(error, "signed Tamberlino is missing its signature");
}

}  // namespace

bool preparePublicSigned(Document& note, const SigningIdentity& signer, PublicSignedNote& out, std::string& error) {
    // The non-const note selects the packBody overload that keeps new layer codes in the frames;
    // savePublicSignedFile passes a const note and gets the other one.
    return prepare(note, signer, out, error);
}

bool writePublicSigned(const std::string& path, PublicSignedNote& note, const SigningIdentity& signer,
                       std::string& error) {
    // This has to precede the hashing, since it changes bytes in the head that the signature
    // covers.
    finishBody(note.body);
    std::array<std::uint8_t, kPublicFooterSize> footer{};
    std::memcpy(footer.data(), kPublicMarker, 4);
    // The identities land at offsets 4, 52 and 100, and the signature follows at 148.
    for (std::size_t i = 0; i < 3; ++i) putIdentity(footer.data() + 4 + 48 * i, note.identities[i]);
    Sha256 hash;
    hash.update(kSignatureLabel.data(), kSignatureLabel.size());
    forEachPiece(note.body, [&hash](const std::uint8_t* data, std::size_t length) { hash.update(data, length); });
    hash.update(footer.data() + 4, kIdentityBytes);
    const Digest digest = hash.finish();
    // signMessage also refuses a key pair whose halves do not belong together, which would otherwise
    // give a file that nobody can verify.
    Signature signature{};
    std::string signError;
    if (!signMessage(signer, digest.data(), digest.size(), signature, signError))
        return fail(error, "could not sign Tamberlino");
    std::memcpy(footer.data() + 4 + kIdentityBytes, signature.data(), signature.size());
    return commitStream(
        path,
        [&](SiblingFile& file) {
            // The same walk over the pieces that fed the hash now feeds the file, so the bytes
            // written are the bytes signed.
            StagedWriter out(file);
            forEachPiece(note.body, [&out](const std::uint8_t* data, std::size_t length) { out.write(data, length); });
            out.write(footer.data(), footer.size());
            return out.flush();
        },
        error);
}

bool savePublicSignedFile(const std::string& path, const Document& note, const SigningIdentity& signer,
                          std::string& error) {
    PublicSignedNote prepared;
    return prepare(note, signer, prepared, error) && writePublicSigned(path, prepared, signer, error);
}

bool saveSignedFile(const std::string& path, const Document& note, const FileKey& fileKey, std::string& error) {
    std::vector<std::uint8_t> bytes;
    // The spare 36 bytes are for the 4-byte marker and the 32-byte HMAC appended below.
    if (!detail::serializeWithSpare(note, kLegacyTrailerSize, bytes, error)) return false;
    // Computed before anything is appended, while bytes still holds only the body.
    const Digest mac = hmacSha256(fileKey, bytes.data(), bytes.size());
    bytes.insert(bytes.end(), kLegacyMarker, kLegacyMarker + 4);
    bytes.insert(bytes.end(), mac.begin(), mac.end());
    return commitBytes(path, bytes, error);
}

bool loadSignedFile(const std::string& path, Document& note, const FileKey& fileKey, std::string& error,
                    Frames frames) {
    detail::FileBytes file;
    return detail::readWholeFile(path, kMaxNoteFileSize, file, error) &&
        dispatch(file.data.get(), file.size, note, fileKey, error, frames);
}

bool deserializeSigned(const std::vector<std::uint8_t>& bytes, Document& note, const FileKey& fileKey,
                       std::string& error, Frames frames) {
    return dispatch(bytes.data(), bytes.size(), note, fileKey, error, frames);
}

bool hasPublicFooter(const std::vector<std::uint8_t>& bytes) {
    // The same test dispatch uses to choose the public form; the length check also covers an empty
    // vector.
    return bytes.size() >= kPublicFooterSize &&
        std::memcmp(bytes.data() + bytes.size() - kPublicFooterSize, kPublicMarker, 4) == 0;
}

}  // namespace dulk
