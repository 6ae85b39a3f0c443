/*
 * Encodes a document's frames as an animated GIF. exportGif writes the header, colour table and
 * loop extension once, then turns each frame into one index per pixel, compresses the indexes with
 * encodeLzw and writes them as length-prefixed sub-blocks. A palette whose entries are all fully
 * opaque or fully clear lets layer indexes be copied directly; otherwise pixels are composited and
 * matched to the nearest entry. The frames share one dictionary and one set of buffers, which are
 * cleared or overwritten before reuse. The commit comes last, after the trailer byte.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <new>
#include <string_view>
#include <unordered_map>

#include "note/composite.h"
#include "note/export.h"
#include "note/sibling_file.h"

namespace dulk {

namespace {

constexpr unsigned kClearCode = 256;
constexpr unsigned kEndCode = 257;
constexpr unsigned kFirstFreeCode = 258;
constexpr unsigned kMaxCode = 4095;
constexpr int kMaxWidth = 12;

// The LZW dictionary as one flat open-addressed table: (prefix code, next index) -> code. At most
// 3,838 entries live at once, so 8,192 slots keep probes short and the whole table in cache.
class LzwDictionary {
public:
    LzwDictionary() { clear(); }
    // Only the keys are reset; old codes stay behind but are read only after a key matches.
    void clear() { keys_.fill(kEmpty); }
    // The code of (prefix, symbol), or -1 when absent; slot receives where it is or would go.
    int find(std::uint32_t key, std::size_t& slot) const {
        // Multiplicative hashing: the product wraps at 32 bits and its top 13 bits pick a slot
        // below 8,192.
        slot = (key * 2654435761u) >> (32 - kBits);
        // Linear probing ends at an empty slot, which exists because encodeLzw clears the table
        // long before it could fill.
        while (keys_[slot] != kEmpty) {
            if (keys_[slot] == key) return codes_[slot];
            slot = (slot + 1) & (kSlots - 1);
        }
        return -1;
    }
    // The slot must come from a find that returned -1 for this key, with no insert or clear in
    // between.
    void insert(std::size_t slot, std::uint32_t key, unsigned code) {
        keys_[slot] = key;
        codes_[slot] = static_cast<std::uint16_t>(code);
    }

private:
    static constexpr int kBits = 13;
    static constexpr std::size_t kSlots = std::size_t{1} << kBits;
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
    std::array<std::uint32_t, kSlots> keys_;
    std::array<std::uint16_t, kSlots> codes_{};
};

// Packs codes from the lowest bit up. At most 7 bits are left over after a put, so the next code
// always fits. For example, 256 at 9 bits emits byte 0 and leaves a single 1 bit; 257 at 9 bits
// then emits byte 3 and leaves the value 2, which finish writes out.
class CodeWriter {
public:
    explicit CodeWriter(std::vector<std::uint8_t>& out) : out_(out) {}
    void put(unsigned code, int width) {
        bits_ |= static_cast<std::uint64_t>(code) << count_;
        count_ += width;
        while (count_ >= 8) {
            out_.push_back(static_cast<std::uint8_t>(bits_));
            bits_ >>= 8;
            count_ -= 8;
        }
    }
    void finish() {
        if (count_ > 0) out_.push_back(static_cast<std::uint8_t>(bits_));
        bits_ = 0;
        count_ = 0;
    }

private:
    std::vector<std::uint8_t>& out_;
    std::uint64_t bits_ = 0;
    int count_ = 0;
};

// Greedy matching: current is the code of the longest known string ending at the last index read.
// A missing (current, c) pair emits current, stores the pair under the next free code and restarts
// from c.
unsigned encodeLzw(const std::uint8_t* indexes, std::size_t count, LzwDictionary& dictionary,
                   std::vector<std::uint8_t>& out) {
    dictionary.clear();
    CodeWriter writer(out);
    int width = 9;
    unsigned next = kFirstFreeCode;
    writer.put(kClearCode, width);
    if (count == 0) {
        writer.put(kEndCode, width);
        writer.finish();
        return next;
    }
    unsigned current = indexes[0];
    for (std::size_t i = 1; i < count; ++i) {
        const std::uint8_t c = indexes[i];
        // Codes stop at 4095, so a key needs at most 20 bits and cannot equal the empty marker.
        const std::uint32_t key = (current << 8) | c;
        std::size_t slot = 0;
        const int found = dictionary.find(key, slot);
        if (found >= 0) {
            current = static_cast<unsigned>(found);
            continue;
        }
        writer.put(current, width);
        // With code 4095 taken, the clear code still goes out at the old width; only afterwards do
        // width and dictionary start over. The pair just missed is not stored.
        if (next > kMaxCode) {
            writer.put(kClearCode, width);
            dictionary.clear();
            width = 9;
            next = kFirstFreeCode;
        } else {
            dictionary.insert(slot, key, next++);
            // A decoder's dictionary lags one entry behind, so the width grows one code late:
            // adding code 511 makes next 512 and keeps 9 bits, adding 512 makes it 513 and starts
            // 10 bits.
            if (width < kMaxWidth && (1u << width) < next) ++width;
        }
        current = c;
    }
    writer.put(current, width);
    // A decoder adds one more entry on reading that last code; when that fills the width, it reads
    // the end code one bit wider.
    if (width < kMaxWidth && next == (1u << width)) ++width;
    writer.put(kEndCode, width);
    writer.finish();
    return next;
}

void le16(std::vector<std::uint8_t>& out, unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Entry 0 is skipped because its index means transparent whatever its colour. When this holds, the
// topmost visible layer alone decides a pixel and no blending is needed.
bool onlyOpaqueOrClear(const Palette& palette) {
    for (std::size_t i = 1; i < palette.size(); ++i) {
        if (palette[i].a != 0 && palette[i].a != 255) return false;
    }
    return true;
}

// Each pixel takes the index of its topmost layer with a visible colour; 0 where none is.
void copyIndexes(const Frame& frame, const Palette& palette, std::uint8_t* out) {
    std::array<bool, 256> visible{};
    for (std::size_t i = 1; i < palette.size(); ++i) visible[i] = palette[i].a != 0;
    std::fill(out, out + kLayerSize, std::uint8_t{0});
    // Bottom layer first, so that the layers above overwrite it.
    for (int layer = kLayerCount - 1; layer >= 0; --layer) {
        const std::uint8_t* source = frame.layers[static_cast<std::size_t>(layer)].data();
        for (std::size_t p = 0; p < kLayerSize; ++p) {
            if (visible[source[p]]) out[p] = source[p];
        }
    }
}

std::uint8_t nearestEntry(const Palette& palette, std::uint32_t rgb) {
    const int r = static_cast<int>(rgb & 0xFF), g = static_cast<int>((rgb >> 8) & 0xFF),
              b = static_cast<int>((rgb >> 16) & 0xFF);
    // One more than the largest distance, 3 * 255 * 255 = 195,075, so any visible entry beats it.
    // If no entry is visible, the result stays 0.
    int best = 195076;
    std::uint8_t bestIndex = 0;
    for (int i = 1; i < 256; ++i) {
        const Color& c = palette[static_cast<std::size_t>(i)];
        if (c.a == 0) continue;
        const int dr = c.r - r, dg = c.g - g, db = c.b - b;
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < best) {
            best = distance;
            bestIndex = static_cast<std::uint8_t>(i);
            if (distance == 0) break;
        }
    }
    return bestIndex;
}

// Composites each pixel, drops what is mostly transparent and maps the rest to the nearest entry.
void mappedIndexes(const Frame& frame, const Palette& palette, std::uint8_t* out) {
    // Remembers the match for each distinct colour of this frame, so the palette is scanned once
    // per colour instead of once per pixel.
    std::unordered_map<std::uint32_t, std::uint8_t> nearest;
    nearest.reserve(512);
    for (std::size_t p = 0; p < kLayerSize; ++p) {
        const std::uint32_t pixel = compositePixel(frame, palette, p);
        if ((pixel >> 24) < 128) {
            out[p] = 0;
            continue;
        }
        const std::uint32_t rgb = pixel & 0xFFFFFF;
        auto [at, added] = nearest.try_emplace(rgb, std::uint8_t{0});
        if (added) at->second = nearestEntry(palette, rgb);
        out[p] = at->second;
    }
}

// Each run of up to 255 bytes follows its length, and a zero length ends the data: 600 bytes
// become runs of 255, 255 and 90, 604 bytes in all.
void writeSubBlocks(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& codes) {
    std::size_t at = 0;
    while (at < codes.size()) {
        const std::size_t n = std::min<std::size_t>(255, codes.size() - at);
        out.push_back(static_cast<std::uint8_t>(n));
        out.insert(out.end(), codes.begin() + static_cast<std::ptrdiff_t>(at),
                   codes.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    }
    out.push_back(0);
}

}  // namespace

std::vector<std::uint8_t> gifLzw(const std::uint8_t* indexes, std::size_t count, unsigned* endNextCode) {
    auto dictionary = std::make_unique<LzwDictionary>();
    std::vector<std::uint8_t> out;
    const unsigned next = encodeLzw(indexes, count, *dictionary, out);
    if (endNextCode != nullptr) *endNextCode = next;
    return out;
}

bool exportGif(const Document& document, const std::string& path, std::string& error) {
    if (!checkDocument(document, false, error)) return false;
    if (path.empty()) {
        error = "GIF output path is empty";
        return false;
    }
    SiblingFile file;
    if (!file.create(path)) {
        error = "could not open GIF output";
        return false;
    }

    std::vector<std::uint8_t> block;
    block.insert(block.end(), {'G', 'I', 'F', '8', '9', 'a'});
    le16(block, kCanvasWidth);
    le16(block, kCanvasHeight);
    // 0xF7 announces a global colour table of 256 entries; the background index and the aspect
    // ratio byte follow.
    block.insert(block.end(), {0xF7, 1, 0});
    for (const Color& c : document.palette) block.insert(block.end(), {c.r, c.g, c.b});
    block.insert(block.end(), {0x21, 0xFF, 0x0B});
    for (char ch : std::string_view("NETSCAPE2.0")) block.push_back(static_cast<std::uint8_t>(ch));
    // A loop count of zero means repeat forever.
    block.insert(block.end(), {0x03, 0x01, 0x00, 0x00, 0x00});
    file.write(block.data(), block.size());

    const double rate = frameRate(document.metadata);
    const bool copy = onlyOpaqueOrClear(document.palette);
    std::vector<std::uint8_t> indexes;
    std::vector<std::uint8_t> codes;
    std::unique_ptr<LzwDictionary> dictionary;
    try {
        indexes.resize(kLayerSize);
        codes.reserve(kLayerSize / 2);
        block.reserve(kLayerSize);
        dictionary = std::make_unique<LzwDictionary>();
    } catch (const std::bad_alloc&) {
        error = "not enough memory for the GIF export";
        return false;
    }

    for (std::size_t i = 0; i < document.frames.size(); ++i) {
        // Delays are differences of rounded start times, so rounding errors do not add up: at 30
        // frames per second they run 3, 4, 3 hundredths, exactly 10 for three frames.
        const long long a = std::llround(static_cast<double>(i) * 100.0 / rate);
        const long long b = std::llround(static_cast<double>(i + 1) * 100.0 / rate);
        const unsigned delay = b - a == 0 ? 1u : static_cast<unsigned>(b - a);
        block.clear();
        // The flags 0x09 select a transparent index and disposal to background, so the previous
        // frame does not show through clear pixels.
        block.insert(block.end(), {0x21, 0xF9, 0x04, 0x09});
        le16(block, delay);
        block.insert(block.end(), {0x00, 0x00, 0x2C, 0, 0, 0, 0});
        le16(block, kCanvasWidth);
        le16(block, kCanvasHeight);
        // No local colour table, then the minimum code size 8, which matches the 9-bit codes
        // encodeLzw starts with.
        block.insert(block.end(), {0x00, 0x08});

        const Frame& frame = document.frames[i];
        if (copy) {
            copyIndexes(frame, document.palette, indexes.data());
        } else {
            mappedIndexes(frame, document.palette, indexes.data());
        }
        codes.clear();
        encodeLzw(indexes.data(), indexes.size(), *dictionary, codes);
        writeSubBlocks(block, codes);
        if (!file.write(block.data(), block.size())) {
            error = "could not write GIF frame";
            return false;
        }
    }

    static constexpr std::uint8_t kTrailer = 0x3B;
    file.write(&kTrailer, 1);
    if (!file.commit()) {
        error = "could not finish GIF output";
        return false;
    }
    error.clear();
    return true;
}

}  // namespace dulk
