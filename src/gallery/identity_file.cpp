/*
 * Finds or creates the signing identity bound to this device and keeps it in a sealed file.
 * loadIdentityFiles drives the rest: it gathers the device material, reads the legacy key, tries
 * the identity files in name order and creates one when none opens. The salt stored in a file is
 * combined with the device material to give both the device tag, which tells whether the file
 * belongs here, and the key for its sealed part. A new file counts only once it has been read back
 * and compared. The display name is read last and cannot make the load fail.
 */
#include "gallery/identity_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "base/paths.h"
#include "base/utf8.h"
#include "gallery/encoding.h"
#include "note/ids.h"
#include "note/labels.h"
#include "note/signing.h"
#include "note/validate.h"
#include "platform/desktop.h"

namespace {

constexpr std::size_t kIdentityFileSize = 220;
constexpr char kMagic[4] = {'W', 'M', 'I', '2'};
// Each offset is the end of the field before: magic 4, salt 16 (to 20), nonce 24 (to 44), public
// key 32 (to 76), device tag 16 (to 92); the sealed secret takes the remaining 128 of the 220
// bytes. createIdentityFile appends in this same order.
constexpr std::size_t kSaltAt = 4, kNonceAt = 20, kPublicKeyAt = 44, kDeviceTagAt = 76, kSealedAt = 92;
constexpr const char* kPrefix = "identity-v2-";
constexpr const char* kSuffix = ".bin";
constexpr const char* kLegacyFile = "identity.bin";
constexpr std::size_t kLegacySize = 48;
constexpr const char* kProfileFile = "profile.txt";
constexpr std::size_t kMaxNameBytes = 48;
constexpr const char* kDefaultName = "Tamberlino User";

using Salt = std::array<std::uint8_t, 16>;
using FileKey = std::array<std::uint8_t, 32>;

// Unlike base::join, no folder means the name alone.
std::string pathIn(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : base::join(folder, name);
}

// A small file read whole: at most 4096 bytes.
bool readSmallFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // One byte over the limit, so that a file that is too long shows up as 4097 bytes read instead
    // of passing as a cut one.
    std::vector<std::uint8_t> data(4097);
    in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
    // A file shorter than the buffer sets the end and fail flags, which is the normal case here;
    // only bad means a read error.
    if (in.bad()) return false;
    const auto got = static_cast<std::size_t>(in.gcount());
    if (got > 4096) return false;
    data.resize(got);
    bytes = std::move(data);
    return true;
}

// Written once and never rewritten; private to the account and on the disk before it is read back.
bool writePrivateFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // The mode given to open applies only when the file is created, so it is set again for one
    // that already existed.
    bool ok = fchmod(fd, 0600) == 0;
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
        // write may take only part of the data or be interrupted by a signal; the loop goes on
        // from the bytes already written.
        const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) continue;
        ok = put > 0;
        if (ok) done += static_cast<std::size_t>(put);
    }
    ok = ok && fsync(fd) == 0;
    // close comes first in the test so that the descriptor is released even after a failed write.
    return close(fd) == 0 && ok;
}

base::SecretBytes withSalt(const base::SecretBytes& material, const std::uint8_t* salt) {
    base::SecretBytes input;
    input.reserve(material.size() + 16);
    input.assign(material.begin(), material.end());
    input.insert(input.end(), salt, salt + 16);
    return input;
}

bool allZero(const FileKey& key) {
    return std::all_of(key.begin(), key.end(), [](std::uint8_t b) { return b == 0; });
}

// Identity file names in the folder, in byte order: the directory's own order is arbitrary, and
// the identity must not change between runs when several files belong to this device.
std::vector<std::string> identityFileNames(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code failed;
    std::filesystem::directory_iterator it(folder, failed), end;
    for (; !failed && it != end; it.increment(failed)) {
        const std::string name = it->path().filename().string();
        // The length test keeps prefix and suffix from overlapping and the subtraction below from
        // wrapping: 12 + 4 characters at least.
        if (name.size() >= std::strlen(kPrefix) + std::strlen(kSuffix) && name.rfind(kPrefix, 0) == 0 &&
            name.compare(name.size() - std::strlen(kSuffix), std::string::npos, kSuffix) == 0) {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool createIdentityFile(const std::string& folder, const base::SecretBytes& material, const FileKey& legacyKey,
                        dulk::SigningIdentity& identity, std::string& path) {
    Salt salt{};
    dulk::SealNonce nonce{};
    if (!desktop::randomBytes(salt.data(), salt.size()) || !desktop::randomBytes(nonce.data(), nonce.size())) {
        return false;
    }
    std::string error;
    // The tag comes from the material and this file's own salt, so loadEncryptedIdentity can
    // compute it again from the stored salt.
    if (!dulk::createSigningIdentity(dulk::deriveDeviceTag(withSalt(material, salt.data())), identity, error)) {
        return false;
    }
    // Must be set before sealing: the legacy key travels inside the sealed part, and the caller
    // compares it after reading the file back.
    identity.fileKey = legacyKey;
    dulk::SealKey key = dulk::deriveDeviceWrapKey(material, salt);
    dulk::SealedSecret sealed{};
    const bool sealedOk = dulk::sealSigningSecret(identity, key, nonce, sealed, error);
    // The wrap key is wiped before the result is looked at, so both ways out are covered.
    sodium_memzero(key.data(), key.size());
    if (!sealedOk) return false;

    std::vector<std::uint8_t> file(kMagic, kMagic + 4);
    file.insert(file.end(), salt.begin(), salt.end());
    file.insert(file.end(), nonce.begin(), nonce.end());
    file.insert(file.end(), identity.publicIdentity.publicKey.begin(), identity.publicIdentity.publicKey.end());
    file.insert(file.end(), identity.publicIdentity.deviceTag.begin(), identity.publicIdentity.deviceTag.end());
    file.insert(file.end(), sealed.begin(), sealed.end());
    // The fresh random salt also names the file, which keeps a new identity from landing on an
    // existing one.
    path = pathIn(folder, kPrefix + hexEncode(salt) + kSuffix);
    return writePrivateFile(path, file);
}

// The first line of "profile.txt", or nothing when the file does not open.
bool readProfileName(const std::string& folder, std::string& name) {
    std::ifstream in(pathIn(folder, kProfileFile), std::ios::binary);
    if (!in) return false;
    std::string line;
    std::getline(in, line);
    // A line written on Windows ends in CR LF; the CR is no part of the name.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // An unusable line (empty, over 48 bytes, not UTF-8, or holding a NUL) becomes the default
    // name and still counts as read. The limit is in bytes, so accented letters use it up faster.
    name = line.empty() || line.size() > kMaxNameBytes || !base::validUtf8(line) ||
                   line.find('\0') != std::string::npos
               ? kDefaultName
               : line;
    return true;
}

}  // namespace

bool getDeviceMaterial(const std::string& folder, base::SecretBytes& material) {
    material.assign(dulk::kDeviceMaterialLabel.begin(), dulk::kDeviceMaterialLabel.end());
    base::SecretBytes secret;
    if (!desktop::deviceSecret(folder, secret)) return false;
    material.reserve(material.size() + 2 + secret.size());
    // These bytes feed both the device tag and the wrap key. Changing the label, the 6 or the
    // order would leave existing identity files impossible to open.
    material.push_back(6);
    material.push_back(static_cast<std::uint8_t>(secret.size()));
    material.insert(material.end(), secret.begin(), secret.end());
    sodium_memzero(secret.data(), secret.size());
    return true;
}

bool getDeviceMaterial(base::SecretBytes& material) {
    return getDeviceMaterial(desktop::dataDirectory(), material);
}

bool loadEncryptedIdentity(const std::string& path, const base::SecretBytes& material,
                           dulk::SigningIdentity& identity) {
    std::vector<std::uint8_t> file;
    // The exact size is checked first, so the fixed offsets below stay inside the buffer.
    if (!readSmallFile(path, file) || file.size() != kIdentityFileSize) return false;
    if (!std::equal(kMagic, kMagic + 4, file.begin())) return false;
    Salt salt{};
    dulk::SealNonce nonce{};
    dulk::SealedSecret sealed{};
    std::copy_n(file.begin() + kSaltAt, salt.size(), salt.begin());
    std::copy_n(file.begin() + kNonceAt, nonce.size(), nonce.begin());
    std::copy_n(file.begin() + kPublicKeyAt, 32, identity.publicIdentity.publicKey.begin());
    std::copy_n(file.begin() + kDeviceTagAt, 16, identity.publicIdentity.deviceTag.begin());
    std::copy_n(file.begin() + kSealedAt, sealed.size(), sealed.begin());

    // A file made with other device material is turned away here, before any attempt to unseal it.
    if (dulk::deriveDeviceTag(withSalt(material, salt.data())) != identity.publicIdentity.deviceTag) return false;
    dulk::SealKey key = dulk::deriveDeviceWrapKey(material, salt);
    std::string error;
    const bool opened = dulk::unsealSigningSecret(sealed, key, nonce, identity, error);
    sodium_memzero(key.data(), key.size());
    if (!opened) return false;
    // The last 32 bytes of the secret key repeat the public key. Comparing them ties the public
    // key stored in the open to the secret that was sealed.
    if (!std::equal(identity.publicIdentity.publicKey.begin(), identity.publicIdentity.publicKey.end(),
                    identity.secretKey.begin() + 32)) {
        return false;
    }
    return dulk::hasPublicIdentity(identity.publicIdentity);
}

bool loadIdentityFiles(const std::string& folder, LoadedIdentity& result, std::string& logLine) {
    base::SecretBytes material;
    if (!getDeviceMaterial(folder, material)) {
        sodium_memzero(material.data(), material.size());
        logLine = "identity: no console-specific device identifier is available";
        return false;
    }

    FileKey legacyKey{};
    std::vector<std::uint8_t> legacy;
    // A legacy file counts only at exactly 48 bytes, of which the first 32 are the key; otherwise
    // legacyKey stays zero.
    const bool legacyRead = readSmallFile(pathIn(folder, kLegacyFile), legacy) && legacy.size() == kLegacySize;
    if (legacyRead) std::copy_n(legacy.begin(), legacyKey.size(), legacyKey.begin());
    sodium_memzero(legacy.data(), legacy.size());

    dulk::SigningIdentity identity{};
    bool found = false;
    for (const std::string& name : identityFileNames(folder)) {
        dulk::SigningIdentity candidate{};
        if (loadEncryptedIdentity(pathIn(folder, name), material, candidate)) {
            identity = candidate;
            found = true;
        }
        // Wiped on every pass, since a failed load may have filled part of it. The first file that
        // opens ends the search.
        candidate.wipe();
        if (found) break;
    }

    bool keysMatch = false;
    std::string failure;
    if (found) {
        // Compared before the next line takes over the legacy key, which changes only the identity
        // in memory. keysMatch thus tells whether the file on disk holds that key.
        keysMatch = identity.fileKey == legacyKey;
        if (allZero(identity.fileKey) && !allZero(legacyKey)) identity.fileKey = legacyKey;
    } else {
        std::string path;
        dulk::SigningIdentity readBack{};
        if (!createIdentityFile(folder, material, legacyKey, identity, path)) {
            failure = "identity: could not create encrypted console-bound signing identity";
        } else if (!loadEncryptedIdentity(path, material, readBack) || readBack.secretKey != identity.secretKey ||
                   readBack.fileKey != identity.fileKey) {
            // A file that does not read back the same is removed, so that a later start does not
            // pick it up.
            std::remove(path.c_str());
            failure = "identity: encrypted key could not be reopened after writing";
        } else {
            identity = readBack;
            keysMatch = true;
        }
        readBack.wipe();
    }
    sodium_memzero(material.data(), material.size());
    sodium_memzero(legacyKey.data(), legacyKey.size());
    if (!failure.empty()) {
        identity.wipe();
        logLine = failure;
        return false;
    }

    // The legacy file goes only when the identity file holds the same key; otherwise it is still
    // the only stored copy and must stay for the next start.
    if (legacyRead && keysMatch) std::remove(pathIn(folder, kLegacyFile).c_str());
    std::string nickname;
    const bool nicknameRead = readProfileName(folder, nickname);

    // The result is written only after the last step that can fail.
    result.identity = identity;
    result.wkid = dulk::deriveWkid(identity.publicIdentity);
    result.nicknameRead = nicknameRead;
    if (nicknameRead) result.nickname = nickname;
    identity.wipe();
    return true;
}
