// Compositing a frame's four layers through the palette into 640 x 360 RGBA pixels (bytes R, G, B,
// A in memory), layer 3 at the bottom and layer 0 on top, for what the program shows: the editor's
// frame textures and the library's thumbnails round differently, so each has its own formula.
#pragma once

#include <array>
#include <cstdint>

#include "note/model.h"

namespace dulk {

inline constexpr std::size_t kFrameRgbaBytes = kLayerSize * 4;

// False (and the output untouched) when a layer has the wrong size.
bool compositeFrameTexture(const Frame& frame, const std::array<Color, 256>& palette, std::uint8_t* rgba);
bool compositeThumbnail(const Frame& frame, const std::array<Color, 256>& palette, std::uint8_t* rgba);

// One step of each formula: source colour s with alpha sa over the pixel so far.
void blendFrameTexture(const Color& s, std::uint8_t* pixel);
void blendThumbnail(const Color& s, std::uint8_t* pixel);

}  // namespace dulk
