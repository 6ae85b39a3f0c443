// Compositing a frame's four layers through the palette into 640 x 360 RGBA pixels (bytes R, G, B,
// A in memory), layer 3 at the bottom and layer 0 on top. Frame textures and library thumbnails
// round differently, so each has its own formula.
#pragma once

#include <array>
#include <cstdint>

#include "note/model.h"

namespace editor {

inline constexpr std::size_t kFrameRgbaBytes = dulk::kLayerSize * 4;

// False (and the output untouched) when a layer has the wrong size.
bool compositeFrameTexture(const dulk::Frame& frame, const std::array<dulk::Color, 256>& palette,
                           std::uint8_t* rgba);
bool compositeThumbnail(const dulk::Frame& frame, const std::array<dulk::Color, 256>& palette,
                        std::uint8_t* rgba);

// One step of each formula: source colour s with alpha sa over the pixel so far.
void blendFrameTexture(const dulk::Color& s, std::uint8_t* pixel);
void blendThumbnail(const dulk::Color& s, std::uint8_t* pixel);

}  // namespace editor
