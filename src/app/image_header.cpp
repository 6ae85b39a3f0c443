/*
 * Reads just enough of an image's leading structure to learn the width and height it declares,
 * then hands the stream to the one decoder that matches. declaredImage picks a format from the
 * first bytes, runs that format's size parser through a Reader, and seeks back to where the stream
 * stood, so the decoder starts at the image's first byte. Both public functions go through it: one
 * reports the size, the other decodes and closes the stream. The parsers share a contract: true
 * means both w and h were set, and their offsets count from the start of the image.
 */
#include "app/image_header.h"

#include <SDL_image.h>
#include <SDL_rwops.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Positioned reads relative to the image's start, so an image that begins partway into a stream
// parses like one at position 0. Every read seeks first, so no call depends on where the last one
// stopped.
class Reader {
public:
    Reader(SDL_RWops* stream, Sint64 base) : stream_(stream), base_(base) {}

    bool read(Sint64 offset, void* buffer, std::size_t size) {
        if (SDL_RWseek(stream_, base_ + offset, RW_SEEK_SET) < 0) return false;
        return SDL_RWread(stream_, buffer, 1, size) == size;
    }

private:
    SDL_RWops* stream_;
    Sint64 base_;
};

// Bytes 01 00 give 256 here and 1 in le16. The result is unsigned so that the 16-bit shift in be32
// and le32 cannot overflow a signed int.
std::uint32_t be16(const std::uint8_t* p) { return static_cast<std::uint32_t>(p[0] << 8 | p[1]); }
std::uint32_t le16(const std::uint8_t* p) { return static_cast<std::uint32_t>(p[1] << 8 | p[0]); }
std::uint32_t be32(const std::uint8_t* p) { return be16(p) << 16 | be16(p + 2); }
std::uint32_t le32(const std::uint8_t* p) { return le16(p + 2) << 16 | le16(p); }

bool pngSize(Reader& in, std::int64_t& w, std::int64_t& h) {
    std::uint8_t head[24];
    // The 8-byte signature and the 4-byte chunk length come before the chunk type at 12; width and
    // height follow it.
    if (!in.read(0, head, sizeof head) || std::memcmp(head + 12, "IHDR", 4) != 0) return false;
    w = be32(head + 16);
    h = be32(head + 20);
    return true;
}

bool isSofMarker(std::uint8_t m) {
    // C4, C8 and CC lie inside the range but are no frame headers; taken as such, their contents
    // would be read as a size.
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

bool jpegSize(Reader& in, std::int64_t& w, std::int64_t& h) {
    Sint64 at = 2;
    for (;;) {
        std::uint8_t marker[2];
        if (!in.read(at, marker, 2) || marker[0] != 0xFF) return false;
        if (marker[1] == 0xFF) {  // fill byte
            // Moves one byte, not two, because the second FF may itself start the marker: in FF FF
            // C0 the marker is FF C0.
            ++at;
            continue;
        }
        at += 2;
        if (marker[1] == 0x01 || (marker[1] >= 0xD0 && marker[1] <= 0xD7)) continue;  // no length
        if (marker[1] == 0xD9 || marker[1] == 0xDA) return false;  // image data before any frame header
        std::uint8_t segment[7];
        if (!in.read(at, segment, 2)) return false;
        const std::uint32_t length = be16(segment);
        // The length counts its own two bytes, so a smaller one is malformed and would not even
        // step over the length field.
        if (length < 2) return false;
        if (isSofMarker(marker[1])) {
            // Length (2), sample precision (1), then height before width, 2 bytes each: 7 in all.
            if (length < 7 || !in.read(at, segment, 7)) return false;
            h = be16(segment + 3);
            w = be16(segment + 5);
            return true;
        }
        // Lands on the next marker: a segment at 4 with length 16 leads to 20. The position grows
        // on every turn, so the loop ends at the latest when a read fails at the end of the
        // stream.
        at += length;
    }
}

bool gifSize(Reader& in, std::int64_t& w, std::int64_t& h) {
    std::uint8_t head[13];
    if (!in.read(0, head, sizeof head)) return false;
    std::int64_t width = le16(head + 6);
    std::int64_t height = le16(head + 8);
    Sint64 at = 13;
    // The top bit announces a global colour table of 3 bytes per entry, 2^(n+1) entries: n = 7
    // skips 3 << 8 = 768 bytes.
    if ((head[10] & 0x80) != 0) at += 3LL << ((head[10] & 7) + 1);
    // The frame may be larger than the logical screen; the decoder allocates the frame's size.
    for (;;) {
        std::uint8_t block[10];
        if (!in.read(at, block, 1)) return false;
        if (block[0] == 0x2C) {
            if (!in.read(at, block, 10)) return false;
            width = std::max<std::int64_t>(width, le16(block + 5));
            height = std::max<std::int64_t>(height, le16(block + 7));
            break;
        }
        // Neither an image nor an extension. This includes the trailer, so a GIF without a frame
        // has no size.
        if (block[0] != 0x21) return false;
        at += 2;
        for (;;) {  // data sub-blocks up to the empty one
            std::uint8_t size = 0;
            if (!in.read(at, &size, 1)) return false;
            at += 1 + size;
            if (size == 0) break;
        }
    }
    w = width;
    h = height;
    return true;
}

bool bmpSize(Reader& in, std::int64_t& w, std::int64_t& h) {
    std::uint8_t head[26];
    if (!in.read(0, head, 18)) return false;
    // The info header's own size tells the layouts apart: 12 means unsigned 16-bit dimensions, 16
    // or more means signed 32-bit ones.
    const std::uint32_t infoSize = le32(head + 14);
    if (infoSize == 12) {
        if (!in.read(0, head, 22)) return false;
        w = le16(head + 18);
        h = le16(head + 20);
        return true;
    }
    if (infoSize < 16 || !in.read(0, head, 26)) return false;
    const std::int32_t width = static_cast<std::int32_t>(le32(head + 18));
    const std::int32_t height = static_cast<std::int32_t>(le32(head + 22));
    w = width;
    // Widened before the sign is dropped, since -2147483648 has no positive counterpart in 32
    // bits. Stored bytes 38 FF FF FF are -200 and give 200.
    h = std::llabs(static_cast<long long>(height));  // negative: rows stored top-down
    return true;
}

bool webpSize(Reader& in, std::int64_t& w, std::int64_t& h) {
    std::uint8_t head[30];
    if (!in.read(0, head, sizeof head) || std::memcmp(head + 8, "WEBP", 4) != 0) return false;
    if (std::memcmp(head + 12, "VP8 ", 4) == 0) {
        if (head[23] != 0x9D || head[24] != 0x01 || head[25] != 0x2A) return false;
        // The dimensions take 14 bits; the two bits above them hold a scaling hint and must be
        // masked off.
        w = le16(head + 26) & 0x3FFF;
        h = le16(head + 28) & 0x3FFF;
        return true;
    }
    if (std::memcmp(head + 12, "VP8L", 4) == 0) {
        if (head[20] != 0x2F) return false;
        const std::uint32_t bits = le32(head + 21);
        // Width and height are packed as 14 bits each, both stored minus one, so zero bits mean 1
        // by 1.
        w = (bits & 0x3FFF) + 1;
        h = ((bits >> 14) & 0x3FFF) + 1;
        return true;
    }
    if (std::memcmp(head + 12, "VP8X", 4) == 0) {
        // Three little-endian bytes, also stored minus one: 7F 07 00 is 1919 and gives 1920.
        w = (head[24] | head[25] << 8 | head[26] << 16) + 1;
        h = (head[27] | head[28] << 8 | head[29] << 16) + 1;
        return true;
    }
    return false;
}

bool tiffSize(Reader& in, std::int64_t& w, std::int64_t& h) {
    std::uint8_t head[8];
    if (!in.read(0, head, sizeof head)) return false;
    const bool little = head[0] == 'I';
    auto u16 = [little](const std::uint8_t* p) { return little ? le16(p) : be16(p); };
    auto u32 = [little](const std::uint8_t* p) { return little ? le32(p) : be32(p); };
    // Held in 64 bits so that adding entry offsets to a large 32-bit value cannot wrap.
    const Sint64 ifd = u32(head + 4);
    std::uint8_t count[2];
    if (!in.read(ifd, count, 2)) return false;
    // -1 marks a tag not met yet, which a declared 0 must not be mistaken for.
    std::int64_t width = -1;
    std::int64_t height = -1;
    for (std::uint32_t i = 0; i < u16(count); ++i) {
        std::uint8_t entry[12];
        if (!in.read(ifd + 2 + 12 * static_cast<Sint64>(i), entry, sizeof entry)) return false;
        const std::uint32_t tag = u16(entry);
        const std::uint32_t type = u16(entry + 2);
        if (tag != 256 && tag != 257) continue;
        std::int64_t value = 0;
        // A 16-bit value fills the first two bytes of the 4-byte field in either byte order; read
        // as 32 bits, a big-endian 800 would come out as 800 << 16.
        if (type == 3) value = u16(entry + 8);
        else if (type == 4) value = u32(entry + 8);
        else return false;
        (tag == 256 ? width : height) = value;
    }
    if (width < 0 || height < 0) return false;
    w = width;
    h = height;
    return true;
}

using Decoder = SDL_Surface* (*)(SDL_RWops*);

// SDL_image's decoder of the format the header names and its declared size; null when none is found.
Decoder declaredImage(SDL_RWops* stream, std::int64_t& width, std::int64_t& height) {
    if (stream == nullptr) return nullptr;
    const Sint64 start = SDL_RWtell(stream);
    if (start < 0) return nullptr;
    Reader in(stream, start);
    std::uint8_t magic[12] = {};
    Decoder decoder = nullptr;
    bool found = false;
    std::int64_t w = 0;
    std::int64_t h = 0;
    if (in.read(0, magic, 4)) {
        in.read(0, magic, sizeof magic);  // shorter files still have their first four bytes
        if (std::memcmp(magic, "\x89PNG", 4) == 0) {
            decoder = IMG_LoadPNG_RW;
            found = pngSize(in, w, h);
        } else if (magic[0] == 0xFF && magic[1] == 0xD8) {
            decoder = IMG_LoadJPG_RW;
            found = jpegSize(in, w, h);
        } else if (std::memcmp(magic, "GIF8", 4) == 0) {
            decoder = IMG_LoadGIF_RW;
            found = gifSize(in, w, h);
        } else if (magic[0] == 'B' && magic[1] == 'M') {
            decoder = IMG_LoadBMP_RW;
            found = bmpSize(in, w, h);
        } else if (std::memcmp(magic, "RIFF", 4) == 0) {
            decoder = IMG_LoadWEBP_RW;
            found = webpSize(in, w, h);
        } else if (std::memcmp(magic, "II*\0", 4) == 0 || std::memcmp(magic, "MM\0*", 4) == 0) {
            decoder = IMG_LoadTIF_RW;
            found = tiffSize(in, w, h);
        }
    }
    SDL_RWseek(stream, start, RW_SEEK_SET);
    if (!found) return nullptr;
    width = w;
    height = h;
    return decoder;
}

}  // namespace

bool imageDeclaredSize(SDL_RWops* stream, std::int64_t& width, std::int64_t& height) {
    return declaredImage(stream, width, height) != nullptr;
}

SDL_Surface* loadDeclaredImage(SDL_RWops* stream) {
    std::int64_t width = 0;
    std::int64_t height = 0;
    const Decoder decoder = declaredImage(stream, width, height);
    if (decoder == nullptr) {
        if (stream != nullptr) SDL_RWclose(stream);
        return nullptr;
    }
    // The format's own decoder: IMG_Load_RW, even given a type, would guess from the content again.
    SDL_Surface* surface = decoder(stream);
    // The decoder leaves the stream open whether or not it succeeds, so this one close serves both
    // outcomes.
    SDL_RWclose(stream);
    return surface;
}
