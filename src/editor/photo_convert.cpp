/*
 * Fits a photo to the canvas, adjusts its colours and turns its pixels into palette indexes.
 * photoPlacement gives the rectangle to draw into, preparePhotoPixels works on the resulting
 * canvas-sized picture, and convertPhotoRows then asks nearestInk for an index per sufficiently
 * opaque pixel. The functions keep no state between calls, so the caller tracks which rows are
 * done and must pass the same pixels, width and palette until the last row.
 */
#include "editor/photo_convert.h"

#include <algorithm>
#include <cmath>

#include "note/model.h"

namespace editor {

namespace {

// Thresholds 0 to 15, each once, repeated over the picture in 4 x 4 tiles.
constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

}  // namespace

PhotoRect photoPlacement(int w, int h, int scalePercent, int offsetX, int offsetY) {
    if (w < 1 || h < 1) return {};
    // The smaller ratio wins, so both sides fit. For 1280 x 960 that is min(0.375, 0.5), giving
    // 480 x 360 at 100 %, placed at x 80, y 0.
    const double fit = std::min(static_cast<double>(dulk::kCanvasHeight) / static_cast<double>(h),
                                static_cast<double>(dulk::kCanvasWidth) / static_cast<double>(w));
    const double s = static_cast<double>(scalePercent) * fit / 100.0;
    PhotoRect rect;
    rect.w = std::max(1, static_cast<int>(std::lround(static_cast<double>(w) * s)));
    rect.h = std::max(1, static_cast<int>(std::lround(static_cast<double>(h) * s)));
    // Above 100 % the difference can be negative: 960 wide gives x = -160, so the photo overhangs
    // both edges equally before the offset.
    rect.x = (dulk::kCanvasWidth - rect.w) / 2 + offsetX;
    rect.y = (dulk::kCanvasHeight - rect.h) / 2 + offsetY;
    return rect;
}

std::string photoLayerLabel(int layer) {
    const int index = std::clamp(layer, 0, 3);
    std::string label = std::string("Layer ") + static_cast<char>('A' + index);
    if (index == 0) label += " \xC2\xB7 Front";
    if (index == 3) label += " \xC2\xB7 Back";
    return label;
}

bool photoSizeAccepted(std::int64_t w, std::int64_t h) {
    return w >= 1 && h >= 1 && w <= kMaxPhotoSide && h <= kMaxPhotoSide;
}

void preparePhotoPixels(const std::uint8_t* rgba, int pitch, bool greyscale, bool dither,
                        std::vector<std::uint8_t>& out) {
    out.assign(static_cast<std::size_t>(dulk::kCanvasWidth) * dulk::kCanvasHeight * 4, 0);
    for (int y = 0; y < dulk::kCanvasHeight; ++y) {
        const std::uint8_t* row = rgba + static_cast<std::ptrdiff_t>(y) * pitch;
        std::uint8_t* target = out.data() + static_cast<std::size_t>(y) * dulk::kCanvasWidth * 4;
        for (int x = 0; x < dulk::kCanvasWidth; ++x) {
            const std::uint8_t* p = row + x * 4;
            // The offset runs from 3 * 0 - 24 = -24 to 3 * 15 - 24 = 21 and is the same for the
            // three channels of a pixel.
            const int d = dither ? 3 * kBayer[y % 4][x % 4] - 24 : 0;
            const int luma = (299 * p[0] + 587 * p[1] + 114 * p[2]) / 1000;
            for (int c = 0; c < 3; ++c) {
                // Without the clamp, 250 + 21 = 271 would wrap to 15 and turn a bright pixel dark.
                target[x * 4 + c] = static_cast<std::uint8_t>(std::clamp(d + (greyscale ? luma : p[c]), 0, 255));
            }
            target[x * 4 + 3] = p[3];
        }
    }
}

std::uint8_t nearestInk(const std::array<dulk::Color, 256>& palette, int r, int g, int b, bool greyOnly) {
    int best = -1;
    std::int64_t bestDistance = 0;
    for (const int index : kInkPresetIndexes) {
        const dulk::Color& ink = palette[static_cast<std::size_t>(index)];
        if (greyOnly && !(ink.r == ink.g && ink.g == ink.b)) continue;
        const std::int64_t dr = ink.r - r;
        const std::int64_t dg = ink.g - g;
        const std::int64_t db = ink.b - b;
        const std::int64_t distance = 3 * dr * dr + 6 * dg * dg + 2 * db * db;
        if (best < 0 || distance < bestDistance) {
            best = index;
            bestDistance = distance;
        }
    }
    return static_cast<std::uint8_t>(best < 0 ? kInkPresetIndexes[0] : best);
}

void convertPhotoRows(std::vector<std::uint8_t>& layer, const std::vector<std::uint8_t>& pixels, int sourceWidth,
                      int firstRow, int endRow, const std::array<dulk::Color, 256>& palette, bool greyOnly) {
    // The writes below index by canvas row and column, so a layer of another size is refused
    // outright.
    if (layer.size() != dulk::kLayerSize || sourceWidth < 1 || sourceWidth > dulk::kCanvasWidth) return;
    const int offset = (dulk::kCanvasWidth - sourceWidth) / 2;
    const std::size_t sw = static_cast<std::size_t>(sourceWidth);
    firstRow = std::max(firstRow, 0);
    endRow = std::min(endRow, dulk::kCanvasHeight);
    for (int r = firstRow; r < endRow; ++r) {
        // The whole row is checked before it is read. Later rows lie further on still, so a short
        // buffer ends the call.
        if ((static_cast<std::size_t>(r) + 1) * sw * 4 > pixels.size()) return;
        for (int x = offset; x < offset + sourceWidth; ++x) {
            const std::uint8_t* p = pixels.data() + (static_cast<std::size_t>(r) * sw + static_cast<std::size_t>(x - offset)) * 4;
            if (p[3] < kOpaqueAlpha) continue;
            layer[static_cast<std::size_t>(r) * dulk::kCanvasWidth + static_cast<std::size_t>(x)] =
                nearestInk(palette, p[0], p[1], p[2], greyOnly);
        }
    }
}

}  // namespace editor
