// The binary note body: a 36-byte header, the palette, texts and identifiers, run-length coded layers
// with their CRC-32s and the sound tracks. Always written as version 3; versions 1 to 3 are read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "note/model.h"

namespace dulk {

inline constexpr std::size_t kBodyHeaderSize = 36;
inline constexpr std::uint64_t kMaxBodySize = 536870912;  // 512 MiB
inline constexpr std::size_t kMaxPackedLayer = 460800;    // what the reader accepts for one layer

// Validates, then replaces `out` with the version-3 body. On failure `out` is untouched.
bool serialize(const Document& note, std::vector<std::uint8_t>& out, std::string& error);
// How much of the frames a read keeps. Every layer's run-length stream is checked whatever is kept,
// so a read accepts and refuses exactly the same files; a partial read keeps only the cover frame
// (library thumbnails) or no frame at all (library entries), and its frame count is in the file only.
enum class Frames { All, Cover, None };

// Reads a body of version 1, 2 or 3. On failure `note` is untouched.
bool deserialize(const std::vector<std::uint8_t>& bytes, Document& note, std::string& error);

// A bare body as a file (the application itself stores signed files).
bool saveFile(const std::string& path, const Document& note, std::string& error);
bool loadFile(const std::string& path, Document& note, std::string& error);

// The layer coder. `out` needs room for packedBound(length) bytes; the packed length is returned.
constexpr std::size_t packedBound(std::size_t length) { return length + length / 64 + 2; }
std::size_t packLayer(const std::uint8_t* layer, std::size_t length, std::uint8_t* out);
// True when the packets fill exactly `length` bytes of `layer` and use every packed byte.
bool unpackLayer(const std::uint8_t* packed, std::size_t packedLength, std::uint8_t* layer, std::size_t length);
// What unpackLayer would answer, without writing any pixel.
bool checkPackedLayer(const std::uint8_t* packed, std::size_t packedLength, std::size_t length);
// True when packed is exactly what packLayer writes for layer, which must be what packed unpacks to
// (a reader that has just unpacked it can keep the code for the next save without packing again).
bool packsAsWritten(const std::uint8_t* packed, std::size_t packedLength, const std::uint8_t* layer,
                    std::size_t length);

namespace detail {

// serialize with `spare` bytes of capacity left after the body, so a signature footer can be appended
// without copying the body again. A smaller `limit` lets tests reach the size refusal cheaply.
bool serializeWithSpare(const Document& note, std::size_t spare, std::vector<std::uint8_t>& out, std::string& error,
                        std::uint64_t limit = kMaxBodySize);

// deserialize over bytes the caller keeps. A non-zero `version` is read in place of the header's
// version field, which lets signed files retry another layout without copying their body.
bool deserializeBody(const std::uint8_t* data, std::size_t size, std::uint16_t version, Document& note,
                     std::string& error, Frames frames = Frames::All);
// The frame count in a body's header (at least kBodyHeaderSize bytes).
std::uint32_t bodyFrameCount(const std::uint8_t* data);

// A whole file in memory, read without zero-filling the buffer first.
struct FileBytes {
    std::unique_ptr<std::uint8_t[]> data;
    std::size_t size = 0;
};
// "could not open file", "file is too large" (above `limit`), "could not read complete file" or
// "not enough memory".
bool readWholeFile(const std::string& path, std::uint64_t limit, FileBytes& file, std::string& error);

}  // namespace detail

}  // namespace dulk
