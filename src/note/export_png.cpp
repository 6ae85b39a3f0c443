/*
 * Writes a note's cover frame as a PNG image, and holds the checks a document must pass first.
 * checkDocument vets the frame count, frame rate, cover index and layer sizes; exportPngCover then
 * composites the frame, lays the pixels out as PNG rows and wraps them in an uncompressed zlib
 * stream. The image is finished in memory before the output is created, and commit comes last,
 * after the three chunks are written.
 */
#include <algorithm>
#include <new>

#include "note/composite.h"
#include "note/crc32.h"
#include "note/export.h"
#include "note/sibling_file.h"

namespace dulk {

namespace {

// A PNG row is one filter byte followed by four bytes per pixel: 1 + 640 * 4 = 2,561.
constexpr std::size_t kRowBytes = 1 + kCanvasWidth * 4;
constexpr std::size_t kImageBytes = kRowBytes * kCanvasHeight;  // 921,960
// A stored deflate block gives its length in 16 bits, so this is the most it can hold.
constexpr std::size_t kStoredBlock = 65535;

void putBe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 24));
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

std::uint32_t adler32(const std::vector<std::uint8_t>& data) {
    // a is one plus the sum of the bytes and b the sum of the successive values of a. The bytes 1,
    // 2 give a = 2, 4 and b = 2, 6, so the result is 0x00060004.
    std::uint32_t a = 1, b = 0;
    // 5,552 bytes is the longest run whose sums cannot overflow 32 bits before the modulo.
    for (std::size_t start = 0; start < data.size(); start += 5552) {
        const std::size_t end = std::min(data.size(), start + 5552);
        for (std::size_t i = start; i < end; ++i) {
            a += data[i];
            b += a;
        }
        a %= 65521;
        b %= 65521;
    }
    return (b << 16) | a;
}

// The zlib stream of stored blocks: no compression, so every cover has the same size.
std::vector<std::uint8_t> storedZlib(const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> out;
    // A cover takes 14 full blocks and one of 4,470 bytes, 2 + 921,960 + 15 * 5 + 4 = 922,041
    // bytes in all, so the reservation covers it without a second allocation.
    out.reserve(data.size() + 5 * (data.size() / kStoredBlock + 1) + 11);
    out.push_back(0x78);
    out.push_back(0x01);
    std::size_t at = 0;
    // Testing at the end gives empty data its one final block, which deflate requires.
    do {
        const std::size_t n = std::min(kStoredBlock, data.size() - at);
        const bool last = at + n == data.size();
        // Bit 0 marks the final block; the two type bits above it stay zero for "stored", and the
        // rest pads to the byte boundary where the length must start.
        out.push_back(last ? 1 : 0);
        // The length and its complement go low byte first: 4,470 is 0x1176 and becomes 76 11 89
        // EE.
        out.push_back(static_cast<std::uint8_t>(n));
        out.push_back(static_cast<std::uint8_t>(n >> 8));
        out.push_back(static_cast<std::uint8_t>(~n));
        out.push_back(static_cast<std::uint8_t>(~n >> 8));
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                   data.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    } while (at < data.size());
    putBe32(out, adler32(data));
    return out;
}

void pngChunk(SiblingFile& file, const char (&type)[5], const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> head;
    // The length counts the data alone, while the CRC covers the type and the data but not the
    // length.
    putBe32(head, static_cast<std::uint32_t>(data.size()));
    head.insert(head.end(), type, type + 4);
    std::uint32_t crc = crc32(type, 4);
    crc = crc32(crc, data.data(), data.size());
    std::vector<std::uint8_t> tail;
    putBe32(tail, crc);
    file.write(head.data(), head.size());
    file.write(data.data(), data.size());
    file.write(tail.data(), tail.size());
}

}  // namespace

bool checkDocument(const Document& document, bool requireCoverFrame, std::string& error) {
    if (document.frames.empty() || document.frames.size() > kMaxFrames) {
        error = "frame count must be between 1 and 9999";
        return false;
    }
    if (document.metadata.fps < 1 || document.metadata.fps > 30) {
        error = "frame rate must be between 1 and 30 fps";
        return false;
    }
    // coverFrame counts from zero: with 3 frames the highest valid value is 2.
    if (requireCoverFrame && document.metadata.coverFrame >= document.frames.size()) {
        error = "cover frame is out of range";
        return false;
    }
    for (const Frame& frame : document.frames) {
        for (const auto& layer : frame.layers) {
            if (layer.size() != kLayerSize) {
                error = "a layer has the wrong pixel count";
                return false;
            }
        }
    }
    error.clear();
    return true;
}

bool exportPngCover(const Document& document, const std::string& path, std::string& error) {
    if (!checkDocument(document, true, error)) return false;
    if (path.empty()) {
        error = "PNG output path is empty";
        return false;
    }
    std::vector<std::uint8_t> idat;
    try {
        std::vector<std::uint8_t> image(kImageBytes);
        std::vector<std::uint32_t> pixels(kLayerSize);
        compositeFrame(document.frames[document.metadata.coverFrame], document.palette, pixels.data());
        for (std::size_t y = 0; y < static_cast<std::size_t>(kCanvasHeight); ++y) {
            std::uint8_t* row = image.data() + y * kRowBytes;
            row[0] = 0;
            for (std::size_t x = 0; x < static_cast<std::size_t>(kCanvasWidth); ++x) {
                // The low byte of a pixel becomes PNG's red sample and the high byte its alpha.
                // Shifting, rather than copying memory, keeps that order on any CPU.
                const std::uint32_t p = pixels[y * kCanvasWidth + x];
                row[1 + x * 4] = static_cast<std::uint8_t>(p);
                row[2 + x * 4] = static_cast<std::uint8_t>(p >> 8);
                row[3 + x * 4] = static_cast<std::uint8_t>(p >> 16);
                row[4 + x * 4] = static_cast<std::uint8_t>(p >> 24);
            }
        }
        idat = storedZlib(image);
    } catch (const std::bad_alloc&) {
        error = "not enough memory for the PNG export";
        return false;
    }

    SiblingFile file;
    if (!file.create(path)) {
        error = "could not open PNG output";
        return false;
    }
    static constexpr std::uint8_t kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    file.write(kSignature, sizeof kSignature);
    std::vector<std::uint8_t> ihdr;
    putBe32(ihdr, kCanvasWidth);
    putBe32(ihdr, kCanvasHeight);
    // Eight bits per sample, colour type 6 (RGBA), then deflate, standard filtering and no
    // interlacing.
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    pngChunk(file, "IHDR", ihdr);
    pngChunk(file, "IDAT", idat);
    pngChunk(file, "IEND", {});
    if (!file.commit()) {
        error = "could not finish PNG output";
        return false;
    }
    error.clear();
    return true;
}

}  // namespace dulk
