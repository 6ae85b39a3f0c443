/*
 * Turns a note into the bytes of its saved body: a head, one run-length record per layer, and the
 * audio tracks. pack validates the note, reuses the layer codes its frames already carry and packs
 * the others in parallel, watching the total against a size limit. The result is a PackedBody
 * whose size and CRC-32 fields are still zero until finishBody fills them in. joinBody does that
 * itself and then copies the parts into one buffer, releasing the layer codes as it goes.
 */
#include "note/packed_body.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <new>
#include <string_view>

#include "base/parallel.h"
#include "note/crc32.h"
#include "note/validate.h"

namespace dulk {

namespace {

constexpr std::uint16_t kWrittenVersion = 3;
constexpr std::string_view kNullId = "0000000000000000";
// One coding byte, a 32-bit length and a 32-bit CRC, as layerRecordPrefix lays them out.
constexpr std::size_t kRecordPrefix = 9;

constexpr const char* kNoMemory = "not enough memory";
constexpr const char* kTooLarge = "file is too large";
constexpr const char* kBadTrack = "invalid audio track";

constexpr bool kLittleEndian = std::endian::native == std::endian::little;

bool fail(std::string& error, const char* message) {
    error = message;
    return false;
}

void put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Appends little-endian fields to a byte vector.
class Writer {
public:
    explicit Writer(std::vector<std::uint8_t>& out) : out_(out) {}

    void u8(std::uint8_t v) { out_.push_back(v); }
    void u16(std::uint16_t v) { le(v, 2); }
    void u32(std::uint32_t v) { le(v, 4); }
    void u64(std::uint64_t v) { le(v, 8); }
    void bytes(const void* data, std::size_t length) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        out_.insert(out_.end(), p, p + length);
    }
    void text(const std::string& s) {
        // The length is a byte count and must fit 16 bits, or the reader would lose its place in
        // the fields that follow.
        u16(static_cast<std::uint16_t>(s.size()));
        bytes(s.data(), s.size());
    }
    void id(const std::string& s) {
        // An absent ID is stored as sixteen zero digits, so the field keeps its width and the ones
        // after it their place.
        const std::string stored = s.empty() ? std::string(kNullId) : upperId(s);
        bytes(stored.data(), stored.size());
    }

private:
    void le(std::uint64_t v, int width) {
        for (int i = 0; i < width; ++i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    std::vector<std::uint8_t>& out_;
};

// The loop bit is inverted: it is set when the note does not loop. Default metadata gives 2 + 4 =
// 6.
std::uint8_t flagsOf(const Metadata& m) {
    return static_cast<std::uint8_t>((m.locked ? 1 : 0) | (m.allowSpinoffs ? 2 : 0) | (m.musicAttachedToSpeed ? 4 : 0) |
                                     (m.loop ? 0 : 8));
}

// The header (size and CRC-32 still zero), the palette, texts, identifiers, times and cover frame.
std::vector<std::uint8_t> headOf(const Document& note) {
    const Metadata& m = note.metadata;
    std::vector<std::uint8_t> head;
    // 1,060 is the 36-byte header plus 256 * 4 palette bytes; 10 is five text lengths, and 20 is
    // two times and the cover frame.
    head.reserve(1060 + 10 + m.title.size() + m.description.size() + m.authorName.size() +
                 m.originalAuthorName.size() + m.editorName.size() + 6 * 16 + 20);
    Writer w(head);
    w.bytes("DULK", 4);
    w.u16(kWrittenVersion);
    w.u16(kBodyHeaderSize);
    w.u64(0);  // body size, set by finishBody
    w.u32(0);  // body CRC-32, set by finishBody
    w.u16(kCanvasWidth);
    w.u16(kCanvasHeight);
    w.u8(kLayerCount);
    w.u16(256);
    w.u8(m.fps);
    w.u8(flagsOf(m));
    w.u32(static_cast<std::uint32_t>(note.frames.size()));
    w.u8(static_cast<std::uint8_t>(note.tracks.size()));
    w.u16(m.speed);
    for (const Color& c : note.palette) {
        const std::uint8_t entry[4] = {c.r, c.g, c.b, c.a};
        w.bytes(entry, 4);
    }
    for (const std::string* text : {&m.title, &m.description, &m.authorName, &m.originalAuthorName, &m.editorName})
        w.text(*text);
    for (const std::string* id : {&m.authorId, &m.originalAuthorId, &m.editorId, &m.noteId, &m.rootId, &m.parentId})
        w.id(*id);
    w.u64(m.createdAt);
    w.u64(m.modifiedAt);
    w.u32(m.coverFrame);
    return head;
}

void writeSamples(Writer& w, const std::vector<std::int16_t>& samples) {
    const std::size_t byteCount = samples.size() * 2;
    // On a little-endian CPU the samples already lie in memory in file order, so they are summed
    // and copied as they are. The other branch builds that order first, which gives the same bytes
    // and CRC.
    if constexpr (kLittleEndian) {
        const auto* raw = reinterpret_cast<const std::uint8_t*>(samples.data());
        w.u32(static_cast<std::uint32_t>(samples.size()));
        w.u32(crc32(raw, byteCount));
        w.bytes(raw, byteCount);
    } else {
        std::vector<std::uint8_t> raw(byteCount);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            raw[2 * i] = static_cast<std::uint8_t>(samples[i]);
            raw[2 * i + 1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(samples[i]) >> 8);
        }
        w.u32(static_cast<std::uint32_t>(samples.size()));
        w.u32(crc32(raw.data(), raw.size()));
        w.bytes(raw.data(), raw.size());
    }
}

std::vector<std::uint8_t> tracksOf(const Document& note) {
    std::size_t bytes = 0;
    for (const AudioTrack& t : note.tracks) bytes += 17 + t.name.size() + 2 * t.triggers.size() + 2 * t.samples.size();
    std::vector<std::uint8_t> records;
    records.reserve(bytes);
    Writer w(records);
    for (std::size_t i = 0; i < note.tracks.size(); ++i) {
        const AudioTrack& t = note.tracks[i];
        w.u8(static_cast<std::uint8_t>(i));
        w.u8(t.channels);
        // One byte serves for both rates: a nonzero recordedSpeed goes in, otherwise recordedFps.
        w.u8(t.recordedSpeed != 0 ? t.recordedSpeed : t.recordedFps);
        w.u32(t.sampleRate);
        w.text(t.name);
        w.u16(static_cast<std::uint16_t>(t.triggers.size()));
        for (const std::uint16_t trigger : t.triggers) w.u16(trigger);
        writeSamples(w, t.samples);
    }
    return records;
}

std::shared_ptr<const PackedLayer> packOne(const std::vector<std::uint8_t>& layer) {
    // One scratch buffer per thread: the largest code of a layer, so packLayer never checks room.
    thread_local std::vector<std::uint8_t> scratch;
    scratch.resize(packedBound(kLayerSize));
    const std::size_t length = packLayer(layer.data(), layer.size(), scratch.data());
    auto packed = std::make_shared<PackedLayer>();
    // Copies just the used bytes, so a code that stays with its frame doesn't hold on to the
    // worst-case buffer.
    packed->bytes.assign(scratch.begin(), scratch.begin() + static_cast<std::ptrdiff_t>(length));
    // The CRC is kept with the code, so a later save of an unchanged layer needs neither packing
    // nor summing for its record prefix.
    packed->crc = crc32(packed->bytes.data(), length);
    return packed;
}

// Packs every layer of the note that has no code yet, on every core, stopping early once the body
// would pass limit. keep: the note's frames, which receive the new codes; may be null.
bool pack(const Document& note, Document* keep, std::uint64_t limit, PackedBody& out, std::string& error) {
    if (!validate(note, error)) return false;
    // The recorded rate byte means a speed when the note has one, so an fps on the music track of a
    // note with a speed would be read back as something else.
    if (!note.tracks.empty() && note.metadata.speed != 0 && note.tracks[0].recordedFps != 0)
        return fail(error, kBadTrack);
    try {
        PackedBody body;
        body.head = headOf(note);
        body.tracks = tracksOf(note);
        body.frameCount = static_cast<std::uint32_t>(note.frames.size());
        // Layers lie in file order, frame by frame: i = 6 is layer 2 of frame 1.
        body.layers.resize(note.frames.size() * kLayerCount);
        std::uint64_t known = body.head.size() + body.tracks.size();
        std::vector<std::size_t> missing;
        for (std::size_t i = 0; i < body.layers.size(); ++i) {
            const auto& code = note.frames[i / kLayerCount].packed[i % kLayerCount];
            if (code) {
                body.layers[i] = code;
                known += kRecordPrefix + code->bytes.size();
            } else {
                missing.push_back(i);
            }
        }
        std::atomic<std::uint64_t> total{known};
        // If the known parts alone pass the limit, the flag starts set and the workers pack
        // nothing.
        std::atomic<bool> tooLarge{known > limit};
        std::atomic<bool> outOfMemory{false};
        base::parallelFor(missing.size(), [&](std::size_t k) {
            // Relaxed order is enough here, as a late view of a flag costs only some wasted
            // packing; the verdict is read after parallelFor returns.
            if (tooLarge.load(std::memory_order_relaxed) || outOfMemory.load(std::memory_order_relaxed)) return;
            const std::size_t i = missing[k];
            const std::size_t f = i / kLayerCount;
            const std::size_t l = i % kLayerCount;
            try {
                auto code = packOne(note.frames[f].layers[l]);
                // fetch_add returns the total before this layer, so its size is added again for
                // the test. With a limit of 1,000 and 950 bytes so far, a 50-byte code makes 950 +
                // 9 + 50 = 1,009 and sets the flag.
                if (total.fetch_add(kRecordPrefix + code->bytes.size(), std::memory_order_relaxed) + kRecordPrefix +
                        code->bytes.size() > limit)
                    tooLarge.store(true, std::memory_order_relaxed);
                // Each index in missing is distinct, so workers write separate slots and need no
                // lock. The frame takes its share before the move below empties code. Codes stored
                // here remain even when the body turns out too large, and still match their pixels
                // for the next save.
                if (keep != nullptr) keep->frames[f].packed[l] = code;
                body.layers[i] = std::move(code);
            } catch (const std::bad_alloc&) {
                // The exception is turned into a flag inside the worker and reported once the loop
                // is over.
                outOfMemory.store(true, std::memory_order_relaxed);
            }
        });
        // After an early stop some entries of body.layers are still null, so the body must not
        // reach out; the caller's object is left as it was.
        if (tooLarge.load()) return fail(error, kTooLarge);
        if (outOfMemory.load()) return fail(error, kNoMemory);
        out = std::move(body);
    } catch (const std::bad_alloc&) {
        return fail(error, kNoMemory);
    }
    error.clear();
    return true;
}

}  // namespace

std::uint64_t PackedBody::size() const {
    std::uint64_t total = head.size() + tracks.size();
    // Needs a code in each slot, as pack leaves them on success; after joinBody the slots are null
    // and this must not be called.
    for (const auto& layer : layers) total += kRecordPrefix + layer->bytes.size();
    return total;
}

bool packBody(Document& note, PackedBody& out, std::string& error) {
    // The note is also the keep argument: its frames gain the new codes, so the next save packs
    // just the layers changed since.
    return pack(note, &note, kMaxBodySize, out, error);
}

bool packBody(const Document& note, PackedBody& out, std::string& error, std::uint64_t limit) {
    // Leaves the note untouched, so newly made codes live only in out. Codes already on the frames
    // are still reused, and a limit above kMaxBodySize is lowered to it.
    return pack(note, nullptr, std::min(limit, kMaxBodySize), out, error);
}

void layerRecordPrefix(const PackedLayer& layer, std::uint8_t (&prefix)[9]) {
    prefix[0] = 1;  // run-length coding
    put32(prefix + 1, static_cast<std::uint32_t>(layer.bytes.size()));
    put32(prefix + 5, layer.crc);
}

void finishBody(PackedBody& body) {
    const std::uint64_t size = body.size();
    // The size field follows the 4-byte mark and two 16-bit fields, hence offset 8; the CRC comes
    // right after it at 16. Neither is covered by the CRC, so running this twice gives the same
    // bytes.
    for (int i = 0; i < 8; ++i) body.head[8 + i] = static_cast<std::uint8_t>(size >> (8 * i));
    // The CRC-32 covers everything after the 36-byte header.
    std::uint32_t crc = crc32(body.head.data() + kBodyHeaderSize, body.head.size() - kBodyHeaderSize);
    // The running CRC must take the parts in the order joinBody writes them: rest of the head,
    // layers, tracks.
    for (const auto& layer : body.layers) {
        std::uint8_t prefix[9];
        layerRecordPrefix(*layer, prefix);
        crc = crc32(crc, prefix, sizeof prefix);
        crc = crc32(crc, layer->bytes.data(), layer->bytes.size());
    }
    crc = crc32(crc, body.tracks.data(), body.tracks.size());
    put32(body.head.data() + 16, crc);
}

std::vector<std::uint8_t> joinBody(PackedBody&& body, std::size_t spare) {
    // Must come first: the head is copied below with its final size and CRC, and the layers it
    // sums are released in the loop.
    finishBody(body);
    std::vector<std::uint8_t> out;
    // The spare bytes let the caller append that much without the whole body being moved to a
    // larger buffer.
    out.reserve(static_cast<std::size_t>(body.size()) + spare);
    out.insert(out.end(), body.head.begin(), body.head.end());
    for (auto& layer : body.layers) {
        std::uint8_t prefix[9];
        layerRecordPrefix(*layer, prefix);
        out.insert(out.end(), prefix, prefix + sizeof prefix);
        out.insert(out.end(), layer->bytes.begin(), layer->bytes.end());
        // Drops this body's share as soon as the bytes are copied. A code that no frame or other
        // save holds is freed at once, which keeps peak memory down.
        layer.reset();
    }
    out.insert(out.end(), body.tracks.begin(), body.tracks.end());
    return out;
}

}  // namespace dulk
