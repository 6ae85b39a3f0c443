// The picture of a library entry: its note's cover frame composited with the truncating thumbnail
// formula of the editor's compositing.
#pragma once

#include <cstdint>

#include "note/model.h"

namespace library {

// The frame a thumbnail shows: the cover frame, or the last frame when the cover lies beyond it.
std::size_t thumbnailFrame(const dulk::Document& note);

// Fills 640 x 360 RGBA pixels (bytes R, G, B, A) with the cover; false (pixels untouched) for a note
// without frames or with a malformed layer.
bool thumbnailPixels(const dulk::Document& note, std::uint8_t* rgba);

}  // namespace library
