// The device secret: 32 random bytes made once and kept in the data folder, sealed with a
// libsodium secret box under a key bound to this machine's id and the user id, so that a copy of
// the data folder on another machine or account cannot open it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sodium.h>

#include <cerrno>
#include <fstream>

#include "platform/native.h"

namespace desktop::native {

namespace {

// Finds or creates the sealed file and hands the 32-byte secret to the caller. deviceSecret checks
// that libsodium is ready, then takes one of two paths: an existing file goes to openExisting, and
// a file reported as absent goes to createNew. Both derive the same key through ownSealKey, so a
// change to deviceSealKey makes existing files unreadable. A file that exists but does not open is
// a failure and is not replaced. Keys and plaintext copies held here are wiped after use.
constexpr const char* kFileName = "windows-device.dat";
constexpr std::size_t kSecretSize = 32;
constexpr std::size_t kMaxFileSize = 4096;
// A stored file is nonce, then MAC, then ciphertext: 24 + 16 + 32 = 72 bytes for a 32-byte secret.
// The size checks and pointer offsets in openExisting and sealDeviceBlob all rest on this order.
constexpr std::size_t kNonceSize = crypto_secretbox_NONCEBYTES;
constexpr std::size_t kMacSize = crypto_secretbox_MACBYTES;
// Domain separation of the sealing key; files sealed under it depend on these exact bytes.
constexpr char kSealLabel[] = "tamberlino.device-secret-seal.v1";

bool sodiumReady() {
    // sodium_init returns 0 on first success and 1 when already initialised, so both count as
    // ready. The static keeps the first result for the life of the process, failure included.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

std::string firstLine(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    // A missing, unreadable or empty file gives an empty string, which machineId takes as the
    // signal to try its second path.
    if (!in || !std::getline(in, line)) return {};
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    return line;
}

bool readWhole(int fd, std::vector<std::uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = read(fd, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR) continue;
        // A zero result means the file ended before the expected size, for instance because it
        // shrank after fstat; a partly filled buffer is reported as failure.
        if (got <= 0) return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

bool writeWhole(int fd, const std::vector<std::uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        // write may accept only part of the data, so the next round continues behind the bytes
        // already taken.
        done += static_cast<std::size_t>(put);
    }
    return true;
}

std::array<std::uint8_t, 32> ownSealKey() {
    return deviceSealKey(machineId(), static_cast<unsigned>(getuid()));
}

bool openExisting(const std::string& path, base::SecretBytes& secret) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    std::vector<std::uint8_t> blob;
    // The size is checked before the buffer is allocated, so a file that is empty or larger than
    // 4096 bytes is never read.
    const bool sized = fstat(fd, &info) == 0 && info.st_size > 0 && static_cast<std::size_t>(info.st_size) <= kMaxFileSize;
    if (sized) blob.resize(static_cast<std::size_t>(info.st_size));
    const bool read = sized && readWhole(fd, blob);
    close(fd);
    // Anything under 40 bytes cannot hold nonce and MAC, and the subtraction that sizes plain
    // would wrap around.
    if (!read || blob.size() < kNonceSize + kMacSize) return false;

    std::array<std::uint8_t, 32> key = ownSealKey();
    base::SecretBytes plain(blob.size() - kNonceSize - kMacSize);
    // Opening checks the MAC as well: a changed byte, another machine id or another user id makes
    // it fail. The nonce is read from the front of the blob, where sealDeviceBlob put it.
    const bool opened = crypto_secretbox_open_easy(plain.data(), blob.data() + kNonceSize, blob.size() - kNonceSize,
                                                   blob.data(), key.data()) == 0;
    sodium_memzero(key.data(), key.size());
    // A correctly sealed blob of another length is still refused; a 40-byte file would open to an
    // empty plaintext.
    const bool exact = opened && plain.size() == kSecretSize;
    if (exact) secret.assign(plain.begin(), plain.end());
    sodium_memzero(plain.data(), plain.size());
    return exact;
}

bool createNew(const std::string& path, base::SecretBytes& secret) {
    base::SecretBytes fresh(kSecretSize);
    std::vector<std::uint8_t> blob;
    std::array<std::uint8_t, 32> key = ownSealKey();
    bool ok = randomBytes(fresh.data(), fresh.size()) && sealDeviceBlob(key, fresh, blob);
    sodium_memzero(key.data(), key.size());
    if (ok) {
        // O_EXCL makes creation fail if another process created the file after the stat in
        // deviceSecret, so a secret already in use is not overwritten. Mode 0600 limits access to
        // the owner.
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            ok = false;
        } else {
            // The secret is handed out only after the data is flushed and close succeeds;
            // otherwise a caller could depend on a secret that is gone at the next start.
            const bool written = writeWhole(fd, blob) && fsync(fd) == 0;
            const bool closed = close(fd) == 0;
            ok = written && closed;
            // A partial file left behind would be found by the next call and refused by
            // openExisting each time.
            if (!ok) unlink(path.c_str());
        }
    }
    if (ok) secret.assign(fresh.begin(), fresh.end());
    sodium_memzero(fresh.data(), fresh.size());
    return ok;
}

}  // namespace

std::string machineId() {
    std::string id = firstLine("/etc/machine-id");
    if (id.empty()) id = firstLine("/var/lib/dbus/machine-id");
    return id;
}

std::array<std::uint8_t, 32> deviceSealKey(std::string_view machine, unsigned userId) {
    std::array<std::uint8_t, 32> key{};
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    // sizeof includes the terminating zero byte, so that byte is part of the key derivation too.
    crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(kSealLabel), sizeof kSealLabel);
    // The length goes in before the text, so the boundary between machine id and user id is
    // unambiguous. Both numbers are hashed lowest byte first, whatever the processor's order: user
    // id 1000 becomes E8 03 00 00.
    const std::uint32_t length = static_cast<std::uint32_t>(machine.size());
    const unsigned char lengthBytes[4] = {static_cast<unsigned char>(length), static_cast<unsigned char>(length >> 8),
                                          static_cast<unsigned char>(length >> 16),
                                          static_cast<unsigned char>(length >> 24)};
    crypto_hash_sha256_update(&state, lengthBytes, sizeof lengthBytes);
    crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(machine.data()), machine.size());
    const unsigned char user[4] = {static_cast<unsigned char>(userId), static_cast<unsigned char>(userId >> 8),
                                   static_cast<unsigned char>(userId >> 16), static_cast<unsigned char>(userId >> 24)};
    crypto_hash_sha256_update(&state, user, sizeof user);
    crypto_hash_sha256_final(&state, key.data());
    sodium_memzero(&state, sizeof state);
    return key;
}

bool sealDeviceBlob(const std::array<std::uint8_t, 32>& key, std::span<const std::uint8_t> plain,
                    std::vector<std::uint8_t>& blob) {
    if (!sodiumReady()) return false;
    // The blob is built in a local vector, so the caller's blob stays unchanged when any step
    // fails.
    std::vector<std::uint8_t> sealed(kNonceSize + kMacSize + plain.size());
    // Each sealing draws a new nonce, because a secret box must not reuse one under the same key.
    if (!randomBytes(sealed.data(), kNonceSize)) return false;
    if (crypto_secretbox_easy(sealed.data() + kNonceSize, plain.data(), plain.size(), sealed.data(), key.data()) != 0) {
        return false;
    }
    blob = std::move(sealed);
    return true;
}

bool deviceSecret(const std::string& folder, base::SecretBytes& secret) {
    if (!sodiumReady()) return false;
    const std::string path = folder.empty() ? std::string(kFileName) : folder + "/" + kFileName;
    struct stat info {};
    if (stat(path.c_str(), &info) == 0) return openExisting(path, secret);
    // Only "does not exist" leads to creation. Other errors, such as denied access, may hide an
    // existing secret.
    if (errno != ENOENT) return false;
    return createNew(path, secret);
}

}  // namespace desktop::native
