// The one compositing loop behind every flattening of a frame (transparent, over white, the editor's
// frame textures and thumbnails), each of which differs only in its blend of one translucent colour.
//
// An opaque colour replaces what lies below and index 0 or a colour of alpha 0 leaves it alone in
// every formula, so the topmost opaque layer decides each pixel that has no translucent colour above
// it: a branch-free pass finds that colour and lists, per layer, the pixels whose colour there is
// translucent and above the topmost opaque one. Each layer's list is then blended in a straight loop,
// bottom layer first: noise, where that changes from pixel to pixel, costs no mispredicted branches.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/parallel.h"
#include "note/model.h"

namespace dulk {

using Palette = std::array<Color, 256>;

namespace detail {

// A pixel in a register: red in the lowest byte, alpha in the highest; in memory R, G, B, A.
inline std::uint32_t loadPixel(const std::uint8_t* at) {
    std::uint32_t v;
    std::memcpy(&v, at, 4);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
    return v;
}

inline void storePixel(std::uint8_t* at, std::uint32_t v) {
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
    std::memcpy(at, &v, 4);
}

constexpr std::uint32_t packPixel(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
    return r | (g << 8) | (b << 16) | (a << 24);
}

inline constexpr int kBandRows = 4;
inline constexpr std::size_t kBandPixels = static_cast<std::size_t>(kBandRows) * kCanvasWidth;
static_assert(kCanvasHeight % kBandRows == 0);

// Lays layer's colours over the listed pixels of a band (band-relative positions). A drawing lays the
// same colour over the same pixel for long stretches, so the last blend is remembered; index 0 is
// never listed, which makes it the empty mark.
template <bool Packed, typename Blend>
void blendListed(const Blend& blend, const std::uint8_t* layer, const std::uint16_t* listed, std::size_t count,
                 std::uint8_t* rows, std::size_t pitch) {
    std::uint32_t lastBelow = 0;
    std::uint8_t lastIndex = 0;
    std::uint32_t lastResult = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t local = listed[i];
        std::uint8_t* out = Packed ? rows + local * 4 : rows + (local / kCanvasWidth) * pitch + (local % kCanvasWidth) * 4;
        const std::uint32_t below = loadPixel(out);
        const std::uint8_t index = layer[local];
        if (below != lastBelow || index != lastIndex) {
            lastBelow = below;
            lastIndex = index;
            lastResult = blend(below, index);
        }
        storePixel(out, lastResult);
    }
}

template <typename Blend>
void blendListed(const Blend& blend, const std::uint8_t* layer, const std::uint16_t* listed, std::size_t count,
                 std::uint8_t* rows, std::size_t pitch) {
    if (pitch == kCanvasWidth * 4)
        blendListed<true>(blend, layer, listed, count, rows, pitch);
    else
        blendListed<false>(blend, layer, listed, count, rows, pitch);
}

// What the first pass looks up per palette index.
struct LayerTables {
    std::uint32_t colour[256];  // the colour as an opaque pixel
    std::uint32_t cover[256];   // all ones for an opaque colour
    // Per layer l: bit l for an opaque colour, bit 4 + l for a translucent one.
    std::uint8_t kindOf[kLayerCount][256];
    // Per set of those bits: bit l when layer l is translucent and above the topmost opaque layer.
    std::uint8_t above[256];
    bool anyTranslucent = false;

    explicit LayerTables(const Palette& palette) {
        for (std::size_t i = 0; i < 256; ++i) {
            const Color& c = palette[i];
            const unsigned opaque = i != 0 && c.a == 255 ? 1 : 0;
            const unsigned translucent = i != 0 && c.a != 0 && c.a != 255 ? 1 : 0;
            colour[i] = packPixel(c.r, c.g, c.b, 255);
            cover[i] = 0u - opaque;
            for (unsigned l = 0; l < kLayerCount; ++l)
                kindOf[l][i] = static_cast<std::uint8_t>((opaque << l) | (translucent << (4 + l)));
            anyTranslucent = anyTranslucent || translucent != 0;
        }
        for (unsigned kinds = 0; kinds < 256; ++kinds) {
            const unsigned top = static_cast<unsigned>(std::countr_zero((kinds & 15u) | 16u));
            above[kinds] = static_cast<std::uint8_t>((kinds >> 4) & ((1u << top) - 1));
        }
    }
};

// The first pass over rowCount rows: the colour of the topmost opaque layer (or the background) into
// every pixel and, when the palette has translucent colours, each pixel's set of layers still to blend.
// Returns the union of those sets.
template <bool Translucent>
unsigned opaquePass(const LayerTables& t, const std::uint8_t* const* layers, std::uint32_t background,
                    std::uint8_t* rows, std::size_t pitch, int rowCount, std::uint8_t* blendedLayers) {
    const std::uint8_t* const l0 = layers[0];
    const std::uint8_t* const l1 = layers[1];
    const std::uint8_t* const l2 = layers[2];
    const std::uint8_t* const l3 = layers[3];
    unsigned any = 0;
    for (int row = 0; row < rowCount; ++row) {
        std::uint8_t* out = rows + static_cast<std::size_t>(row) * pitch;
        const std::size_t rowStart = static_cast<std::size_t>(row) * kCanvasWidth;
        for (std::size_t x = 0; x < kCanvasWidth; ++x) {
            const std::size_t local = rowStart + x;
            const std::uint8_t i3 = l3[local], i2 = l2[local], i1 = l1[local], i0 = l0[local];
            std::uint32_t pixel = background;
            pixel = (t.colour[i3] & t.cover[i3]) | (pixel & ~t.cover[i3]);
            pixel = (t.colour[i2] & t.cover[i2]) | (pixel & ~t.cover[i2]);
            pixel = (t.colour[i1] & t.cover[i1]) | (pixel & ~t.cover[i1]);
            pixel = (t.colour[i0] & t.cover[i0]) | (pixel & ~t.cover[i0]);
            storePixel(out + x * 4, pixel);
            if constexpr (Translucent) {
                const std::uint8_t blended =
                    t.above[t.kindOf[3][i3] | t.kindOf[2][i2] | t.kindOf[1][i1] | t.kindOf[0][i0]];
                blendedLayers[local] = blended;
                any |= blended;
            }
        }
    }
    return any;
}

}  // namespace detail

namespace detail {

// The second pass over bands [firstBand, endBand): the opaque colours, then the translucent ones of
// each layer over them.
template <typename Blend>
void compositeBands(const LayerTables& tables, const Frame& frame, std::uint32_t background, const Blend& blend,
                    std::uint8_t* rgba, std::size_t pitch, int firstBand, int endBand) {
    std::uint8_t blendedLayers[kBandPixels];
    std::uint16_t some[kBandPixels];
    std::uint16_t listed[kLayerCount][kBandPixels];
    for (int band = firstBand; band < endBand; ++band) {
        const int bandRow = band * kBandRows;
        const std::size_t bandStart = static_cast<std::size_t>(bandRow) * kCanvasWidth;
        const std::uint8_t* const layers[kLayerCount] = {
            frame.layers[0].data() + bandStart, frame.layers[1].data() + bandStart,
            frame.layers[2].data() + bandStart, frame.layers[3].data() + bandStart};
        std::uint8_t* rows = rgba + static_cast<std::size_t>(bandRow) * pitch;
        if (opaquePass<true>(tables, layers, background, rows, pitch, kBandRows, blendedLayers) == 0) continue;
        // The pixels with something to blend, then per layer the pixels to blend it into. Every
        // candidate is written to each list; only the count of a list it belongs to moves on.
        std::size_t count = 0;
        for (std::size_t local = 0; local < kBandPixels; ++local) {
            some[count] = static_cast<std::uint16_t>(local);
            count += blendedLayers[local] != 0 ? 1 : 0;
        }
        std::size_t n0 = 0, n1 = 0, n2 = 0, n3 = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint16_t local = some[i];
            const unsigned blended = blendedLayers[local];
            listed[0][n0] = local;
            listed[1][n1] = local;
            listed[2][n2] = local;
            listed[3][n3] = local;
            n0 += blended & 1;
            n1 += (blended >> 1) & 1;
            n2 += (blended >> 2) & 1;
            n3 += (blended >> 3) & 1;
        }
        blendListed(blend, layers[3], listed[3], n3, rows, pitch);
        blendListed(blend, layers[2], listed[2], n2, rows, pitch);
        blendListed(blend, layers[1], listed[1], n1, rows, pitch);
        blendListed(blend, layers[0], listed[0], n0, rows, pitch);
    }
}

inline constexpr int kBands = kCanvasHeight / kBandRows;
// Pieces a frame with translucent colours is cut into when it is spread over threads.
inline constexpr int kPieces = 6;

}  // namespace detail

// Composites the frame into rows of 640 R, G, B, A bytes, each row pitch bytes after the previous one.
// background: the pixel where no layer has an opaque colour. blend(pixel, index) gives the pixel with
// the translucent palette colour index laid over it; it is called only for indexes whose alpha is 1 to
// 254. The layers must hold kLayerCount indexes each. With `spread`, a frame with translucent colours
// is blended on several cores (callers that already run one frame per core leave it off).
template <typename Blend>
void compositeLayers(const Frame& frame, const Palette& palette, std::uint32_t background, const Blend& blend,
                     std::uint8_t* rgba, std::size_t pitch, bool spread = false) {
    const detail::LayerTables tables(palette);
    if (!tables.anyTranslucent) {
        const std::uint8_t* const layers[kLayerCount] = {frame.layers[0].data(), frame.layers[1].data(),
                                                         frame.layers[2].data(), frame.layers[3].data()};
        detail::opaquePass<false>(tables, layers, background, rgba, pitch, kCanvasHeight, nullptr);
        return;
    }
    if (!spread) {
        detail::compositeBands(tables, frame, background, blend, rgba, pitch, 0, detail::kBands);
        return;
    }
    // Each piece writes its own rows.
    base::parallelFor(detail::kPieces, [&](std::size_t piece) {
        const int first = static_cast<int>(piece) * detail::kBands / detail::kPieces;
        const int end = (static_cast<int>(piece) + 1) * detail::kBands / detail::kPieces;
        detail::compositeBands(tables, frame, background, blend, rgba, pitch, first, end);
    });
}

}  // namespace dulk
