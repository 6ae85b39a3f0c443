#include "note/body_format.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstring>
#include <new>
#include <string_view>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/parallel.h"
#include "base/utf8.h"
#include "note/atomic_commit.h"
#include "note/crc32.h"
#include "note/packed_body.h"
#include "note/validate.h"

namespace dulk {

namespace {

constexpr std::size_t kPaletteBytes = 256 * 4;
constexpr std::size_t kMaxTitle = 256;
constexpr std::size_t kMaxDescription = 4096;
constexpr std::size_t kMaxName = 128;
constexpr std::size_t kMaxTrackName = 64;
constexpr std::string_view kNullId = "0000000000000000";

constexpr const char* kNoMemory = "not enough memory";
constexpr const char* kTooLarge = "file is too large";
constexpr const char* kBadSize = "file size is outside supported bounds";
constexpr const char* kBadHeader = "invalid or truncated DULK header";
constexpr const char* kBadLayout = "unsupported DULK layout or failed file CRC";
constexpr const char* kBadPalette = "truncated palette";
constexpr const char* kBadMetadata = "invalid or truncated metadata";
constexpr const char* kBadLayer = "invalid frame layer or failed layer CRC";
constexpr const char* kBadAudio = "invalid audio metadata";
constexpr const char* kBadEffectSpeed = "invalid sound-effect speed metadata";
constexpr const char* kBadTriggers = "truncated audio triggers";
constexpr const char* kBadSamples = "truncated audio or failed audio CRC";
constexpr const char* kTrailing = "unexpected trailing data";

constexpr bool kLittleEndian = std::endian::native == std::endian::little;

bool fail(std::string& error, const char* message) {
    error = message;
    return false;
}

std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}
std::uint64_t le64(const std::uint8_t* p) { return std::uint64_t{le32(p)} | std::uint64_t{le32(p + 4)} << 32; }

// Reads fields from a body without ever looking past its end; each read reports only whether it
// worked and the caller picks the message.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size, std::size_t position) : data_(data), size_(size), pos_(position) {}

    std::size_t left() const { return size_ - pos_; }
    const std::uint8_t* take(std::size_t length) {
        if (length > left()) return nullptr;
        const std::uint8_t* p = data_ + pos_;
        pos_ += length;
        return p;
    }
    // One little-endian unsigned field of the width of T.
    template <typename T>
    bool field(T& v) {
        const auto* p = take(sizeof(T));
        if (p == nullptr) return false;
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i) value |= std::uint64_t{p[i]} << (8 * i);
        v = static_cast<T>(value);
        return true;
    }
    bool u8(std::uint8_t& v) { return field(v); }
    bool u16(std::uint16_t& v) { return field(v); }
    bool u32(std::uint32_t& v) { return field(v); }
    bool u64(std::uint64_t& v) { return field(v); }
    bool text(std::string& out, std::size_t limit) {
        std::uint16_t length = 0;
        if (!u16(length) || length > limit) return false;
        const auto* p = take(length);
        if (p == nullptr) return false;
        const std::string_view view(reinterpret_cast<const char*>(p), length);
        if (view.find('\0') != std::string_view::npos || !base::validUtf8(view)) return false;
        out.assign(view);
        return true;
    }
    bool id(std::string& out, bool allowNone) {
        const auto* p = take(16);
        if (p == nullptr) return false;
        const std::string_view view(reinterpret_cast<const char*>(p), 16);
        if (allowNone && view == kNullId) {
            out.clear();
            return true;
        }
        if (!isValidWkid(view)) return false;
        out = upperId(view);
        return true;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_;
};

void remapPalette(Color& c) {
    if (c.a == 0) return;
    if (c.r == 26 && c.g == 40 && c.b == 72) {
        c = Color{132, 66, 183, c.a};
    } else if (c.r == 92 && c.g == 224 && c.b == 36) {
        c = Color{239, 68, 133, c.a};
    }
}

bool readMetadata(Reader& r, Metadata& m) {
    return r.text(m.title, kMaxTitle) && r.text(m.description, kMaxDescription) && r.text(m.authorName, kMaxName) &&
        r.text(m.originalAuthorName, kMaxName) && r.text(m.editorName, kMaxName) && r.id(m.authorId, false) &&
        r.id(m.originalAuthorId, false) && r.id(m.editorId, false) && r.id(m.noteId, false) &&
        r.id(m.rootId, false) && r.id(m.parentId, true) && r.u64(m.createdAt) && r.u64(m.modifiedAt) &&
        r.u32(m.coverFrame);
}

// One layer record as stored: its run-length stream and the CRC-32 the record gives for it.
struct LayerRecord {
    const std::uint8_t* packed = nullptr;
    std::uint32_t length = 0;
    std::uint32_t crc = 0;
};

// Takes one layer record's header and stream; false when the header is invalid or the body too short.
bool takeLayer(Reader& r, LayerRecord& record) {
    std::uint8_t coding = 0;
    if (!r.u8(coding) || coding != 1 || !r.u32(record.length) || record.length < 1 ||
        record.length > kMaxPackedLayer || !r.u32(record.crc))
        return false;
    record.packed = r.take(record.length);
    return record.packed != nullptr;
}

// Checks a record's CRC and unpacks it into layer, or only checks its stream when layer is null. When
// code is given, a stream that is exactly what the packer writes for the pixels is kept there as the
// layer's code, so that the next save of the note does not pack the layer again.
bool readLayer(const LayerRecord& record, std::vector<std::uint8_t>* layer,
               std::shared_ptr<const PackedLayer>* code) {
    if (crc32(record.packed, record.length) != record.crc) return false;
    if (layer == nullptr) return checkPackedLayer(record.packed, record.length, kLayerSize);
    // A frame to fill arrives without pixels, so that its memory is first touched here, on the
    // thread that unpacks it.
    layer->resize(kLayerSize);
    if (!unpackLayer(record.packed, record.length, layer->data(), layer->size())) return false;
    if (code != nullptr && packsAsWritten(record.packed, record.length, layer->data(), layer->size())) {
        *code = std::make_shared<const PackedLayer>(
            PackedLayer{std::vector<std::uint8_t>(record.packed, record.packed + record.length), record.crc});
    }
    return true;
}

// A frame whose layers hold no pixels yet: copies of it cost no memory.
const Frame& framePlaceholder() {
    static const Frame empty = [] {
        Frame frame;
        for (auto& layer : frame.layers) std::vector<std::uint8_t>().swap(layer);
        return frame;
    }();
    return empty;
}

// Reads the frames' layer records: their headers in order, then the CRCs and streams of the frames on
// all cores, filling the frames kept (all of them, only the cover, or none). Any bad record fails the
// whole read alike, so which one is found first does not matter.
bool readFrames(Reader& r, std::uint32_t frameCount, Frames frames, std::uint32_t coverFrame,
                std::vector<Frame>& out) {
    constexpr std::size_t kLayers = kLayerCount;
    std::vector<LayerRecord> records(std::size_t{frameCount} * kLayers);
    for (LayerRecord& record : records)
        if (!takeLayer(r, record)) return false;
    const auto kept = [&](std::size_t f) {
        return frames == Frames::All || (frames == Frames::Cover && f == coverFrame);
    };
    if (frames == Frames::All) out.assign(frameCount, framePlaceholder());
    else if (frames == Frames::Cover && coverFrame < frameCount) out.assign(1, framePlaceholder());
    std::atomic<bool> bad{false};
    std::atomic<bool> noMemory{false};
    base::parallelFor(frameCount, [&](std::size_t f) {
        if (bad.load(std::memory_order_relaxed)) return;
        Frame* frame = kept(f) ? &out[frames == Frames::All ? f : 0] : nullptr;
        try {
            for (std::size_t l = 0; l < kLayers; ++l) {
                // Only a note read whole is saved again: a cover read for a thumbnail keeps no codes.
                if (!readLayer(records[f * kLayers + l], frame != nullptr ? &frame->layers[l] : nullptr,
                               frames == Frames::All ? &frame->packed[l] : nullptr)) {
                    bad.store(true, std::memory_order_relaxed);
                    return;
                }
            }
        } catch (const std::bad_alloc&) {
            noMemory.store(true, std::memory_order_relaxed);
            bad.store(true, std::memory_order_relaxed);
        }
    });
    if (noMemory.load()) throw std::bad_alloc();
    return !bad.load();
}

struct Header {
    std::uint16_t version;
    std::uint8_t fps;
    std::uint8_t flags;
    std::uint32_t frameCount;
    std::uint8_t trackCount;
    std::uint16_t speed;
};

bool readTracks(Reader& r, const Header& h, std::vector<AudioTrack>& tracks, std::string& error) {
    std::uint64_t totalSamples = 0;
    for (std::size_t i = 0; i < h.trackCount; ++i) {
        AudioTrack track;
        std::uint8_t index = 0;
        std::uint8_t rate = 0;
        std::uint16_t triggerCount = 0;
        if (!r.u8(index) || !r.u8(track.channels) || (h.version >= 2 && !r.u8(rate)) || !r.u32(track.sampleRate) ||
            !r.text(track.name, kMaxTrackName) || !r.u16(triggerCount))
            return fail(error, kBadAudio);
        if (index != i || triggerCount > h.frameCount || (i == 0 && triggerCount != 0)) return fail(error, kBadAudio);
        if (h.version == 1) {
            track.recordedFps = i == 0 ? h.fps : 0;
        } else if (h.version == 2 || h.speed == 0) {
            track.recordedFps = rate;
        } else if (i == 0) {
            track.recordedSpeed = rate;
        } else if (rate != 0) {
            return fail(error, kBadEffectSpeed);
        }
        const std::uint8_t* triggers = r.take(2 * std::size_t{triggerCount});
        if (triggers == nullptr) return fail(error, kBadTriggers);
        track.triggers.resize(triggerCount);
        for (std::size_t k = 0; k < triggerCount; ++k) track.triggers[k] = le16(triggers + 2 * k);
        std::uint32_t count = 0;
        std::uint32_t crc = 0;
        if (!r.u32(count) || !r.u32(crc)) return fail(error, kBadAudio);
        if (totalSamples + count > kMaxTotalSamples || (track.channels != 1 && track.channels != 2) ||
            count % track.channels != 0 || track.sampleRate < 8000 || track.sampleRate > 48000)
            return fail(error, kBadAudio);
        const std::uint8_t* raw = r.take(2 * std::size_t{count});
        if (raw == nullptr || crc32(raw, 2 * std::size_t{count}) != crc) return fail(error, kBadSamples);
        track.samples.resize(count);
        if constexpr (kLittleEndian) {
            if (count != 0) std::memcpy(track.samples.data(), raw, 2 * std::size_t{count});
        } else {
            for (std::size_t k = 0; k < count; ++k) track.samples[k] = static_cast<std::int16_t>(le16(raw + 2 * k));
        }
        totalSamples += count;
        tracks.push_back(std::move(track));
    }
    return true;
}

bool readBody(const std::uint8_t* data, std::size_t size, std::uint16_t versionOverride, Document& target,
              std::string& error, Frames frames) {
    if (size < kBodyHeaderSize || size > kMaxBodySize) return fail(error, kBadSize);
    if (std::memcmp(data, "DULK", 4) != 0) return fail(error, kBadHeader);
    Header h{};
    h.version = versionOverride != 0 ? versionOverride : le16(data + 4);
    h.fps = data[27];
    h.flags = data[28];
    h.frameCount = le32(data + 29);
    h.trackCount = data[33];
    h.speed = le16(data + 34);
    if (h.version < 1 || h.version > 3 || le16(data + 6) != kBodyHeaderSize || data[24] != kLayerCount ||
        le16(data + 20) != kCanvasWidth || le16(data + 22) != kCanvasHeight || le16(data + 25) != 256 || h.fps < 1 ||
        h.fps > 30 || le64(data + 8) != size)
        return fail(error, kBadLayout);
    if (h.flags > (h.version == 1 ? 3 : 15) || h.frameCount < 1 || h.frameCount > kMaxFrames ||
        h.trackCount > kMaxTracks || (h.version == 3 ? h.speed > 8 : h.speed != 0) ||
        crc32(data + kBodyHeaderSize, size - kBodyHeaderSize) != le32(data + 16))
        return fail(error, kBadLayout);

    Document note;
    Metadata& m = note.metadata;
    m.fps = h.fps;
    m.locked = (h.flags & 1) != 0;
    m.allowSpinoffs = (h.flags & 2) != 0;
    m.musicAttachedToSpeed = h.version == 1 || (h.flags & 4) != 0;
    m.loop = h.version == 1 || (h.flags & 8) == 0;
    m.speed = h.version == 3 ? static_cast<std::uint8_t>(h.speed) : 0;

    Reader r(data, size, kBodyHeaderSize);
    const std::uint8_t* palette = r.take(kPaletteBytes);
    if (palette == nullptr) return fail(error, kBadPalette);
    for (std::size_t i = 0; i < 256; ++i) {
        note.palette[i] = Color{palette[4 * i], palette[4 * i + 1], palette[4 * i + 2], palette[4 * i + 3]};
        remapPalette(note.palette[i]);
    }
    if (!readMetadata(r, m)) return fail(error, kBadMetadata);

    if (!readFrames(r, h.frameCount, frames, m.coverFrame, note.frames)) return fail(error, kBadLayer);
    if (!readTracks(r, h, note.tracks, error)) return false;
    if (r.left() != 0) return fail(error, kTrailing);
    if (!validateRead(note, h.frameCount, error)) return false;
    target = std::move(note);
    error.clear();
    return true;
}

// How many bytes from p on equal p[0], up to limit; compares sixteen or eight bytes at a time, since
// empty canvas makes most of a typical layer.
std::size_t runLength(const std::uint8_t* p, std::size_t limit) {
    std::size_t run = 1;
#if defined(__SSE2__)
    const __m128i value = _mm_set1_epi8(static_cast<char>(p[0]));
    for (; run + 16 <= limit; run += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + run));
        const auto equal = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, value)));
        if (equal != 0xFFFF) return run + static_cast<std::size_t>(std::countr_one(equal));
    }
#endif
    if constexpr (kLittleEndian) {
        const std::uint64_t pattern = p[0] * 0x0101010101010101ull;
        for (; run + 8 <= limit; run += 8) {
            std::uint64_t word;
            std::memcpy(&word, p + run, 8);
            if (const std::uint64_t diff = word ^ pattern; diff != 0)
                return run + static_cast<std::size_t>(std::countr_zero(diff) / 8);
        }
    }
    while (run < limit && p[run] == p[0]) ++run;
    return run;
}

// Where, from `from` on and before `to`, three equal bytes begin; `to` when nowhere. Needs
// to + 2 <= length. Thirty-two, sixteen or eight starting places per step: noise, the worst case for the coder,
// has almost none. A last partial step still reads sixteen places while the layer has the bytes, and
// drops the places at or after `to`.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define DULK_PACK_AVX2 1
// The same scan 32 places per step, for processors that have AVX2: true with q at the triple, or
// false with q where the scan stopped (at or past `to`, or too near the end of the layer).
__attribute__((target("avx2"))) bool tripleStartWide(const std::uint8_t* layer, std::size_t length, std::size_t& q,
                                                      std::size_t to) {
    for (; q < to && q + 34 <= length; q += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(layer + q));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(layer + q + 1));
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(layer + q + 2));
        auto mask = static_cast<std::uint32_t>(
            _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(a, b), _mm256_cmpeq_epi8(b, c))));
        if (to - q < 32) mask &= (1u << (to - q)) - 1;
        if (mask != 0) {
            q += static_cast<std::size_t>(std::countr_zero(mask));
            return true;
        }
    }
    return false;
}

const bool kHasAvx2 = __builtin_cpu_supports("avx2");
#endif

std::size_t tripleStart(const std::uint8_t* layer, std::size_t length, std::size_t from, std::size_t to) {
    std::size_t q = from;
#ifdef DULK_PACK_AVX2
    if (kHasAvx2) {
        if (tripleStartWide(layer, length, q, to)) return q;
        if (q >= to) return to;
    }
#endif
#if defined(__SSE2__)
    for (; q < to && q + 18 <= length; q += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(layer + q));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(layer + q + 1));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(layer + q + 2));
        auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, b), _mm_cmpeq_epi8(b, c))));
        if (to - q < 16) mask &= (1u << (to - q)) - 1;
        if (mask != 0) return q + static_cast<std::size_t>(std::countr_zero(mask));
    }
    if (q >= to) return to;
#endif
    if constexpr (kLittleEndian) {
        constexpr std::uint64_t kOnes = 0x0101010101010101ull;
        for (; q + 8 <= to; q += 8) {
            std::uint64_t a;
            std::uint64_t b;
            std::uint64_t c;
            std::memcpy(&a, layer + q, 8);
            std::memcpy(&b, layer + q + 1, 8);
            std::memcpy(&c, layer + q + 2, 8);
            // A zero byte marks a triple; the lowest marked byte is exact (borrows only run upwards).
            const std::uint64_t d = (a ^ b) | (b ^ c);
            if (const std::uint64_t zero = (d - kOnes) & ~d & (kOnes << 7); zero != 0)
                return q + static_cast<std::size_t>(std::countr_zero(zero) / 8);
        }
    }
    for (; q < to; ++q)
        if (layer[q] == layer[q + 1] && layer[q + 1] == layer[q + 2]) return q;
    return to;
}

// The end of the literal packet that starts at p with a run of one or two bytes. The packet takes
// bytes until three equal ones begin or it holds 128; a pair stays whole, so when the 128th byte
// would be the first of a pair the packet ends at 127. (Walking byte by byte, a pair is stepped over
// in one step of two; the byte after a pair never starts a triple, so no triple is skipped and the
// first triple after p is where the walk stops.)
std::size_t literalEnd(const std::uint8_t* layer, std::size_t length, std::size_t p, std::size_t run) {
    const std::size_t cap = std::min(length, p + 128);
    const std::size_t searchEnd = length >= 2 ? std::min(cap, length - 2) : 0;
    if (p + run < searchEnd) {
        if (const std::size_t t = tripleStart(layer, length, p + run, searchEnd); t < searchEnd) return t;
    }
    if (p + 128 < length && layer[p + 127] == layer[p + 128]) return p + 127;
    return cap;
}

}  // namespace

std::size_t packLayer(const std::uint8_t* layer, std::size_t length, std::uint8_t* out) {
    const std::size_t bound = packedBound(length);
    std::size_t p = 0;
    std::size_t o = 0;
    while (p < length) {
        const std::uint8_t value = layer[p];
        const std::size_t run = runLength(layer + p, std::min<std::size_t>(length - p, 128));
        if (run >= 3) {
            out[o++] = static_cast<std::uint8_t>(0x80 | (run - 1));
            out[o++] = value;
            p += run;
            continue;
        }
        const std::size_t q = literalEnd(layer, length, p, run);
        out[o++] = static_cast<std::uint8_t>(q - p - 1);
        // A copy of a fixed 128 bytes is a few vector moves rather than a call; what it writes past
        // the packet is overwritten by the next one or lies beyond the packed length.
        if (p + 128 <= length && o + 128 <= bound)
            std::memcpy(out + o, layer + p, 128);
        else
            std::memcpy(out + o, layer + p, q - p);
        o += q - p;
        p = q;
    }
    return o;
}

bool packsAsWritten(const std::uint8_t* packed, std::size_t packedLength, const std::uint8_t* layer,
                    std::size_t length) {
    // Each packet is checked against the packer's choice at its position; only literal packets need
    // the pixels looked at again, and only as far as the packer itself looks.
    std::size_t i = 0;
    std::size_t p = 0;
    while (i < packedLength) {
        const std::uint8_t control = packed[i++];
        if (p >= length) return false;
        if (control & 0x80) {
            const std::size_t count = (control & 0x7Fu) + 1;
            if (count < 3 || i >= packedLength || count > length - p) return false;
            const std::uint8_t value = packed[i++];
            if (count < 128 && p + count < length && layer[p + count] == value) return false;  // the run goes on
            p += count;
        } else {
            const std::size_t count = control + 1u;
            if (count > packedLength - i || count > length - p) return false;
            const std::size_t run = runLength(layer + p, std::min<std::size_t>(length - p, 128));
            if (run >= 3 || literalEnd(layer, length, p, run) != p + count) return false;
            i += count;
            p += count;
        }
    }
    return p == length;
}

namespace {

// Walks the packets into layer, or only checks them when Write is false (layer is then unused).
template <bool Write>
bool walkPackets(const std::uint8_t* packed, std::size_t packedLength, std::uint8_t* layer, std::size_t length) {
    std::size_t i = 0;
    std::size_t o = 0;
    while (i < packedLength) {
        const std::uint8_t control = packed[i++];
        // Where there is room, a packet is written as a fixed 128 bytes (a few vector stores instead
        // of a call); the bytes past the packet are overwritten by the packets after it.
        if (control & 0x80) {
            const std::size_t count = (control & 0x7Fu) + 1;
            if (i >= packedLength || count > length - o) return false;
            if constexpr (Write) {
                if (length - o >= 128)
                    std::memset(layer + o, packed[i], 128);
                else
                    std::memset(layer + o, packed[i], count);
            }
            ++i;
            o += count;
        } else {
            const std::size_t count = control + 1u;
            if (count > packedLength - i || count > length - o) return false;
            if constexpr (Write) {
                if (packedLength - i >= 128 && length - o >= 128)
                    std::memcpy(layer + o, packed + i, 128);
                else
                    std::memcpy(layer + o, packed + i, count);
            }
            i += count;
            o += count;
        }
    }
    return o == length;
}

}  // namespace

bool unpackLayer(const std::uint8_t* packed, std::size_t packedLength, std::uint8_t* layer, std::size_t length) {
    return walkPackets<true>(packed, packedLength, layer, length);
}

bool checkPackedLayer(const std::uint8_t* packed, std::size_t packedLength, std::size_t length) {
    return walkPackets<false>(packed, packedLength, nullptr, length);
}

namespace detail {

bool serializeWithSpare(const Document& note, std::size_t spare, std::vector<std::uint8_t>& out, std::string& error,
                        std::uint64_t limit) {
    PackedBody body;
    if (!packBody(note, body, error, limit)) return false;
    try {
        out = joinBody(std::move(body), spare);
    } catch (const std::bad_alloc&) {
        return fail(error, kNoMemory);
    }
    return true;
}

bool deserializeBody(const std::uint8_t* data, std::size_t size, std::uint16_t version, Document& note,
                     std::string& error, Frames frames) {
    try {
        return readBody(data, size, version, note, error, frames);
    } catch (const std::bad_alloc&) {
        return fail(error, kNoMemory);
    }
}

std::uint32_t bodyFrameCount(const std::uint8_t* data) { return le32(data + 29); }

bool readWholeFile(const std::string& path, std::uint64_t limit, FileBytes& file, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(error, "could not open file");
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return fail(error, "could not read complete file");
    }
    if (static_cast<std::uint64_t>(info.st_size) > limit) {
        ::close(fd);
        return fail(error, kTooLarge);
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    std::unique_ptr<std::uint8_t[]> data(new (std::nothrow) std::uint8_t[size == 0 ? 1 : size]);
    if (!data) {
        ::close(fd);
        return fail(error, kNoMemory);
    }
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, data.get() + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (got != size) return fail(error, "could not read complete file");
    file.data = std::move(data);
    file.size = size;
    error.clear();
    return true;
}

}  // namespace detail

bool serialize(const Document& note, std::vector<std::uint8_t>& out, std::string& error) {
    return detail::serializeWithSpare(note, 0, out, error);
}

bool deserialize(const std::vector<std::uint8_t>& bytes, Document& note, std::string& error) {
    return detail::deserializeBody(bytes.data(), bytes.size(), 0, note, error);
}

bool saveFile(const std::string& path, const Document& note, std::string& error) {
    std::vector<std::uint8_t> body;
    return serialize(note, body, error) && commitBytes(path, body, error);
}

bool loadFile(const std::string& path, Document& note, std::string& error) {
    detail::FileBytes file;
    return detail::readWholeFile(path, kMaxBodySize, file, error) &&
        detail::deserializeBody(file.data.get(), file.size, 0, note, error);
}

}  // namespace dulk
