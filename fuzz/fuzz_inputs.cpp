/*
 * Builds note files whose checksums and signatures hold although their content comes from the
 * fuzzer. noteFileFor takes the form from the first byte and, except for Raw, passes the rest
 * through repairChecksums, then appends a MAC or a signature block where the form has one. The
 * repair runs from the inside out: a Walker follows the body's own length fields and fixes the
 * inner CRCs, then the outer size and CRC are written. Keys are fixed, so the same input gives the
 * same file on every run.
 */
#include "fuzz_inputs.h"

#include <cstring>

#include <sodium.h>

#include "note/crc32.h"
#include "note/hash.h"
#include "note/labels.h"

namespace fuzzing {

namespace {

std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

void put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Walks the body as far as its lengths allow; stops quietly wherever it runs out of bytes.
class Walker {
public:
    explicit Walker(std::vector<std::uint8_t>& body) : b_(body) {}
    bool skip(std::size_t n) {
        // pos_ never passes the end, so the subtraction cannot wrap, whereas pos_ + n could for a
        // huge n.
        if (n > b_.size() - pos_) return false;
        pos_ += n;
        return true;
    }
    bool u16(std::size_t& v) {
        if (2 > b_.size() - pos_) return false;
        v = b_[pos_] | b_[pos_ + 1] << 8;
        pos_ += 2;
        return true;
    }
    bool u32(std::size_t& v) {
        if (4 > b_.size() - pos_) return false;
        v = le32(b_.data() + pos_);
        pos_ += 4;
        return true;
    }
    // A CRC-32 field followed by `n` covered bytes.
    bool crcOver(std::size_t n) {
        // The first test keeps the - 4 in the second from wrapping.
        if (4 > b_.size() - pos_ || n > b_.size() - pos_ - 4) return false;
        put32(b_.data() + pos_, dulk::crc32(b_.data() + pos_ + 4, n));
        pos_ += 4 + n;
        return true;
    }
    bool text() {
        std::size_t n = 0;
        return u16(n) && skip(n);
    }

private:
    std::vector<std::uint8_t>& b_;
    std::size_t pos_ = 0;
};

// Reads fixed offsets up to byte 33 unchecked, so the caller must ensure the size. The counts are
// fuzz data and may be huge; the loops still end because the first failed step returns.
void repairInner(std::vector<std::uint8_t>& body) {
    const unsigned version = body[4];
    const std::size_t frames = le32(body.data() + 29);
    const std::size_t tracks = body[33];
    Walker w(body);
    if (!w.skip(36 + 1024)) return;
    for (int i = 0; i < 5; ++i)
        if (!w.text()) return;
    if (!w.skip(96 + 20)) return;
    // Four layers per frame, each one byte, a 32-bit packed length, a CRC and the packed bytes: a
    // length of 10 moves on by 1 + 4 + 4 + 10 = 19.
    for (std::size_t i = 0; i < frames * 4; ++i) {
        std::size_t packed = 0;
        if (!w.skip(1) || !w.u32(packed) || !w.crcOver(packed)) return;
    }
    for (std::size_t t = 0; t < tracks; ++t) {
        std::size_t triggers = 0;
        std::size_t samples = 0;
        // Versions from 2 on have one more byte at the start of a track. Triggers and samples are
        // counted in 2-byte units, hence the doubling.
        if (!w.skip(version >= 2 ? 3 : 2) || !w.skip(4) || !w.text() || !w.u16(triggers) || !w.skip(2 * triggers) ||
            !w.u32(samples) || !w.crcOver(2 * samples))
            return;
    }
}

}  // namespace

const dulk::SigningIdentity& fuzzIdentity() {
    static const dulk::SigningIdentity identity = [] {
        // Must come before the first libsodium call below.
        dulk::ensureSodium();
        dulk::SigningIdentity id;
        std::uint8_t seed[32];
        std::memset(seed, 0x42, sizeof seed);
        crypto_sign_seed_keypair(id.publicIdentity.publicKey.data(), id.secretKey.data(), seed);
        id.publicIdentity.deviceTag.fill(0x24);
        return id;
    }();
    return identity;
}

const dulk::FileKey& fuzzFileKey() {
    static const dulk::FileKey key = [] {
        dulk::FileKey k;
        k.fill(0x5C);
        return k;
    }();
    return key;
}

void repairChecksums(std::vector<std::uint8_t>& body) {
    if (body.size() < 36) return;
    // The inner CRCs lie in the range the body CRC covers, so they must be final before it is
    // computed.
    repairInner(body);
    const std::uint64_t size = body.size();
    for (int i = 0; i < 8; ++i) body[8 + i] = static_cast<std::uint8_t>(size >> (8 * i));
    put32(body.data() + 16, dulk::crc32(body.data() + 36, body.size() - 36));
}

std::vector<std::uint8_t> noteFileFor(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return {};
    // The remainder picks the form: a first byte of 6 gives 6 % 4 = 2, Legacy.
    const auto form = static_cast<Form>(data[0] % 4);
    std::vector<std::uint8_t> bytes(data + 1, data + size);
    if (form == Raw) return bytes;
    repairChecksums(bytes);
    if (form == Legacy) {
        // Computed before anything is appended, so it covers the body alone.
        const dulk::Digest mac = dulk::hmacSha256(fuzzFileKey(), bytes.data(), bytes.size());
        bytes.insert(bytes.end(), {'D', 'U', 'L', 'S'});
        bytes.insert(bytes.end(), mac.begin(), mac.end());
    } else if (form == PublicSigned) {
        // Author and original author absent; the fuzz identity is the editor.
        const std::size_t bodySize = bytes.size();
        // Body size is kept from before this point because the hash below needs the body and the
        // block separately.
        bytes.insert(bytes.end(), {'D', 'U', 'L', '3'});
        bytes.insert(bytes.end(), 96, 0);
        const dulk::PublicIdentity& editor = fuzzIdentity().publicIdentity;
        bytes.insert(bytes.end(), editor.publicKey.begin(), editor.publicKey.end());
        bytes.insert(bytes.end(), editor.deviceTag.begin(), editor.deviceTag.end());
        dulk::Sha256 hash;
        hash.update(dulk::kSignatureLabel.data(), dulk::kSignatureLabel.size());
        hash.update(bytes.data(), bodySize);
        // Skips the 4-byte marker and covers the three identities: 96 zero bytes for the two
        // absent ones and 48 for the editor, 144 in all.
        hash.update(bytes.data() + bodySize + 4, 144);
        const dulk::Digest digest = hash.finish();
        std::uint8_t signature[64];
        crypto_sign_detached(signature, nullptr, digest.data(), digest.size(), fuzzIdentity().secretKey.data());
        bytes.insert(bytes.end(), signature, signature + 64);
    }
    return bytes;
}

}  // namespace fuzzing
