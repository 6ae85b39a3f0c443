// Flattening a frame's four layers through the note's palette. Pure functions over plain data, shared
// by the exporters, the editor's frame textures and the library.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "note/model.h"

namespace dulk {

using Palette = std::array<Color, 256>;

// One pixel (index y * 640 + x) composited from layer 3 up to layer 0 over transparent black.
// Returns red in the lowest byte, then green, blue and alpha in the highest; not premultiplied.
std::uint32_t compositePixel(const Frame& frame, const Palette& palette, std::size_t index);

// compositePixel for every pixel of the frame, row-major into out (kLayerSize values).
void compositeFrame(const Frame& frame, const Palette& palette, std::uint32_t* out);

// The frame over opaque white, for pictures without transparency: rows of 640 red, green, blue,
// alpha bytes (alpha always 255), each row starting pitch bytes after the previous one.
void compositeFrameOverWhite(const Frame& frame, const Palette& palette, std::uint8_t* rgba, std::size_t pitch);

}  // namespace dulk
