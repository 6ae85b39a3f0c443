/*
 * Writes note bodies byte by byte, numbers in little-endian order. buildBody appends the fields in
 * file order with zeros where the size and CRC-32 belong, and reseal fills those in once the
 * length is known. A test that changes bytes later can call reseal again, or leave it out to keep
 * the header at odds with the body.
 */
#include "support/body_builder.h"

#include "note/hash.h"

namespace testsupport {

namespace {

void put(Bytes& out, std::uint64_t value, int width) {
    // The low byte goes first: 640 in width 2 becomes 0x80, 0x02. Higher bytes beyond width are
    // dropped.
    for (int i = 0; i < width; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void putText(Bytes& out, const std::string& text) {
    put(out, text.size(), 2);
    out.insert(out.end(), text.begin(), text.end());
}

}  // namespace

Bytes legacySigned(const Bytes& body, const dulk::FileKey& key) {
    Bytes file = body;
    // The HMAC covers the body alone, not the marker that follows it.
    const dulk::Digest mac = dulk::hmacSha256(key, body.data(), body.size());
    file.insert(file.end(), {'D', 'U', 'L', 'S'});
    file.insert(file.end(), mac.begin(), mac.end());
    return file;
}

// Bit by bit, the textbook way: slow but an independent reference.
std::uint32_t referenceCrc32(const std::uint8_t* data, std::size_t length) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        // 0u - (crc & 1u) is all ones when the low bit is set and 0 otherwise, so the polynomial
        // is applied without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

Bytes transparentPacked() {
    Bytes packed;
    // 1,800 runs of 128 make 230,400 bytes, one for each pixel of 640 x 360.
    for (int i = 0; i < 1800; ++i) {
        packed.push_back(0xFF);
        packed.push_back(0x00);
    }
    return packed;
}

Bytes layerRecord(const Bytes& packed, std::optional<std::uint32_t> crc) {
    Bytes out{1};
    put(out, packed.size(), 4);
    put(out, crc.value_or(referenceCrc32(packed.data(), packed.size())), 4);
    out.insert(out.end(), packed.begin(), packed.end());
    return out;
}

Bytes buildBody(const BodySpec& spec) {
    Bytes out = {'D', 'U', 'L', 'K'};
    put(out, spec.version, 2);
    put(out, 36, 2);
    put(out, 0, 8);
    put(out, 0, 4);
    put(out, 640, 2);
    put(out, 360, 2);
    put(out, 4, 1);
    put(out, 256, 2);
    put(out, spec.fps, 1);
    put(out, spec.flags, 1);
    put(out, spec.frameCount, 4);
    put(out, spec.tracks.size(), 1);
    put(out, spec.speed, 2);
    for (const auto& c : spec.palette) out.insert(out.end(), {c.r, c.g, c.b, c.a});
    for (const auto& text : spec.texts) putText(out, text);
    for (const auto& id : spec.ids) out.insert(out.end(), id.begin(), id.end());
    put(out, spec.createdAt, 8);
    put(out, spec.modifiedAt, 8);
    put(out, spec.coverFrame, 4);
    if (spec.layerRecords.empty()) {
        const Bytes record = layerRecord(transparentPacked());
        for (std::uint32_t i = 0; i < spec.frameCount * 4; ++i) out.insert(out.end(), record.begin(), record.end());
    } else {
        // Given records are written as they are, without a check against frameCount, so a test can
        // make the two disagree.
        for (const auto& record : spec.layerRecords) out.insert(out.end(), record.begin(), record.end());
    }
    for (const auto& t : spec.tracks) {
        put(out, t.index, 1);
        put(out, t.channels, 1);
        if (spec.version >= 2) put(out, t.rate, 1);
        put(out, t.sampleRate, 4);
        putText(out, t.name);
        put(out, t.triggers.size(), 2);
        for (auto trigger : t.triggers) put(out, trigger, 2);
        Bytes raw;
        for (auto sample : t.samples) put(raw, static_cast<std::uint16_t>(sample), 2);
        // Counts samples, not bytes: three samples give 3 here and 6 bytes of data.
        put(out, t.samples.size(), 4);
        put(out, t.sampleCrc.value_or(referenceCrc32(raw.data(), raw.size())), 4);
        out.insert(out.end(), raw.begin(), raw.end());
    }
    reseal(out);
    return out;
}

// The CRC-32 starts after the 36-byte header, so writing the size first does not change it. The
// body must hold at least 36 bytes, or the subtraction wraps round.
void reseal(Bytes& body) {
    const std::uint64_t size = body.size();
    for (int i = 0; i < 8; ++i) body[8 + i] = static_cast<std::uint8_t>(size >> (8 * i));
    const std::uint32_t crc = referenceCrc32(body.data() + 36, body.size() - 36);
    for (int i = 0; i < 4; ++i) body[16 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
}

}  // namespace testsupport
