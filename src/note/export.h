// Exporting a note as a PNG cover picture, an MP4 video or an animated GIF. Each export writes a
// temporary sibling of the target and moves it into place only when complete, so a failed export
// leaves an existing target as it was. Every export returns false with a short error text on failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "note/model.h"

namespace dulk {

// The light check every exporter runs before writing: frame count, frame-rate byte, cover frame
// (when required) and layer sizes. Success clears the error text.
bool checkDocument(const Document& document, bool requireCoverFrame, std::string& error);

// The cover frame as a 640 x 360 RGBA PNG (always 922,098 bytes: stored deflate blocks).
bool exportPngCover(const Document& document, const std::string& path, std::string& error);

// Every frame as a Motion JPEG sample (over white, quality 82) in an MP4 file at the note's rate.
bool exportMp4(const Document& document, const std::string& path, std::string& error);

// An endlessly looping GIF89a with the palette as its colour table and index 0 transparent.
bool exportGif(const Document& document, const std::string& path, std::string& error);

// The MP4 movie box for the given JPEG sizes and file offsets at rate frames per second.
std::vector<std::uint8_t> mp4MovieBox(const std::vector<std::uint32_t>& sizes,
                                      const std::vector<std::uint32_t>& offsets, double rate);

// GIF-flavoured LZW of 8-bit indexes (minimum code size 8, codes packed least significant bit first),
// from the opening clear code to the end-of-information code, not yet cut into sub-blocks.
// endNextCode, when given, receives the first free code after the last dictionary addition.
std::vector<std::uint8_t> gifLzw(const std::uint8_t* indexes, std::size_t count, unsigned* endNextCode = nullptr);

}  // namespace dulk
