// Turning a photo into palette indexes: where the placed photo lies on the canvas, the colour
// preparation (greyscale, ordered dither) and the nearest-ink matching, a few rows at a time.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "note/model.h"

namespace editor {

// The palette indexes offered as inks and used by the photo conversion.
inline constexpr std::array<int, 10> kInkPresetIndexes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

inline constexpr int kMaxPhotoSide = 8192;
// A desktop photo is prepared at canvas size; one from the transfer page is 600 wide.
inline constexpr int kDesktopPhotoWidth = 640;
inline constexpr int kTransferPhotoWidth = 600;
inline constexpr int kConversionRowsPerStep = 4;
// Pixels less opaque than this stay transparent.
inline constexpr int kOpaqueAlpha = 24;

struct PhotoRect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};

// Where a w x h photo lies on the 640 x 360 canvas at scalePercent with the given offsets: at 100 %
// it fits inside the canvas, aspect kept, centred.
PhotoRect photoPlacement(int w, int h, int scalePercent, int offsetX, int offsetY);

// The layer a photo goes to unless the user picks another: the back one, drawn behind the others
// (layer 0 is in front), so that a photo never covers or replaces a drawing on the front layer.
inline constexpr int kPhotoDefaultLayer = 3;

// "Layer A · Front", "Layer B", "Layer C", "Layer D · Back": the letter and, at the two ends, where
// the layer is drawn.
std::string photoLayerLabel(int layer);

// Both sides within 1..8192.
bool photoSizeAccepted(std::int64_t w, std::int64_t h);

// One 640 x 360 RGBA picture (rows `pitch` bytes apart) prepared for conversion: optional grey
// (integer luma) and the 4 x 4 ordered dither offset, clamped; alpha copied. Output 921,600 bytes.
void preparePhotoPixels(const std::uint8_t* rgba, int pitch, bool greyscale, bool dither,
                        std::vector<std::uint8_t>& out);

// The ink preset nearest to (r, g, b) by 3 dR^2 + 6 dG^2 + 2 dB^2; ties keep the earlier preset.
// With greyOnly only presets whose red, green and blue are equal take part; none: entry 1.
std::uint8_t nearestInk(const std::array<dulk::Color, 256>& palette, int r, int g, int b, bool greyOnly);

// Converts canvas rows [firstRow, endRow) of `pixels` (sourceWidth wide RGBA, placed at canvas x
// (640 - sourceWidth) / 2) into `layer`; pixels outside the source or below the alpha threshold are
// left as they are (the layer was cleared before the conversion began).
void convertPhotoRows(std::vector<std::uint8_t>& layer, const std::vector<std::uint8_t>& pixels, int sourceWidth,
                      int firstRow, int endRow, const std::array<dulk::Color, 256>& palette, bool greyOnly);

}  // namespace editor
