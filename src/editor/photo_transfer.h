// The photo the transfer page leaves in the import folder for the open note: "photo-transfer.rgba",
// the processed picture as 600 x 360 RGBA pixels, and "photo-transfer.cfg", six option lines of which
// the first names the layer. Both come from another device, so nothing in them is taken on trust.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "editor/photo_convert.h"

namespace editor {

inline constexpr std::size_t kTransferPhotoBytes = std::size_t{kTransferPhotoWidth} * 360 * 4;

// The layer 0..3 named by the first of the option lines (a single digit, optionally followed by a
// carriage return); -1 when there are fewer than six lines or the first names no layer.
int transferPhotoLayer(std::string_view options);

// Reads both files: the pixels, exactly kTransferPhotoBytes of them, and the layer. False when either
// file is missing or malformed; pixels and layer are untouched then.
bool readTransferPhoto(const std::string& pixelsPath, const std::string& optionsPath, std::vector<std::uint8_t>& pixels,
                       int& layer);

}  // namespace editor
