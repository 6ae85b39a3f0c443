#include "note/display_composite.h"

#include <algorithm>
#include <cstring>

#include "note/composite_layers.h"

namespace dulk {

namespace {

// Exact division of numerators below 2^17 by a divisor of 1 to 255: (n * reciprocal[d]) >> 32.
// With reciprocal = ceil(2^32 / d) the error stays below n / 2^32 < 2^-15, less than the 1/d any
// fraction is away from the next integer.
struct Reciprocals {
    std::uint64_t of[256];
    Reciprocals() {
        of[0] = 0;
        for (std::uint64_t d = 1; d < 256; ++d) of[d] = ((std::uint64_t{1} << 32) + d - 1) / d;
    }
};

const Reciprocals kReciprocals;

inline std::uint32_t divide(std::uint32_t n, std::uint32_t d) {
    return static_cast<std::uint32_t>((n * kReciprocals.of[d]) >> 32);
}

// A colour's alpha, what it leaves of the pixel below (255 - alpha) and its channels weighted by its
// alpha: precomputed per palette entry, so a blend needs no division by a variable.
struct Weights {
    std::uint32_t alpha, keep, red, green, blue;
};

Weights weigh(const Color& c) {
    return {c.a, 255u - c.a, c.r * static_cast<std::uint32_t>(c.a), c.g * static_cast<std::uint32_t>(c.a),
            c.b * static_cast<std::uint32_t>(c.a)};
}

inline std::uint32_t channel(std::uint32_t pixel, int shift) { return (pixel >> shift) & 0xFF; }

// The truncated alpha can make a near-white channel come out at 256; it is held at 255 rather than
// wrapping round to black.
inline std::uint32_t frameTextureStep(std::uint32_t pixel, const Weights& w) {
    const std::uint32_t below = (pixel >> 24) * w.keep;
    const std::uint32_t outA = w.alpha + (below + 127) / 255;
    const std::uint32_t half = outA / 2;
    const std::uint32_t r = divide(w.red + channel(pixel, 0) * below / 255 + half, outA);
    const std::uint32_t g = divide(w.green + channel(pixel, 8) * below / 255 + half, outA);
    const std::uint32_t b = divide(w.blue + channel(pixel, 16) * below / 255 + half, outA);
    return detail::packPixel(std::min(r, 255u), std::min(g, 255u), std::min(b, 255u), outA);
}

inline std::uint32_t thumbnailStep(std::uint32_t pixel, const Weights& w) {
    const std::uint32_t below = (pixel >> 24) * w.keep;
    const std::uint32_t outA = w.alpha + below / 255;
    if (outA == 0) return pixel & 0x00FFFFFFu;
    const std::uint32_t r = divide(w.red + channel(pixel, 0) * below / 255, outA);
    const std::uint32_t g = divide(w.green + channel(pixel, 8) * below / 255, outA);
    const std::uint32_t b = divide(w.blue + channel(pixel, 16) * below / 255, outA);
    return detail::packPixel(std::min(r, 255u), std::min(g, 255u), std::min(b, 255u), outA);
}

template <std::uint32_t (*Step)(std::uint32_t, const Weights&)>
struct PaletteBlend {
    Weights weights[256];
    explicit PaletteBlend(const std::array<Color, 256>& palette) {
        for (std::size_t i = 0; i < 256; ++i) weights[i] = weigh(palette[i]);
    }
    std::uint32_t operator()(std::uint32_t pixel, std::uint8_t i) const { return Step(pixel, weights[i]); }
};

template <typename Blend>
bool composite(const Frame& frame, const std::array<Color, 256>& palette, std::uint8_t* rgba) {
    for (const auto& layer : frame.layers) {
        if (layer.size() != kLayerSize) return false;
    }
    compositeLayers(frame, palette, 0, Blend(palette), rgba, kCanvasWidth * 4, true);
    return true;
}

}  // namespace

void blendFrameTexture(const Color& s, std::uint8_t* pixel) {
    detail::storePixel(pixel, frameTextureStep(detail::loadPixel(pixel), weigh(s)));
}

void blendThumbnail(const Color& s, std::uint8_t* pixel) {
    detail::storePixel(pixel, thumbnailStep(detail::loadPixel(pixel), weigh(s)));
}

bool compositeFrameTexture(const Frame& frame, const std::array<Color, 256>& palette, std::uint8_t* rgba) {
    return composite<PaletteBlend<frameTextureStep>>(frame, palette, rgba);
}

bool compositeThumbnail(const Frame& frame, const std::array<Color, 256>& palette, std::uint8_t* rgba) {
    return composite<PaletteBlend<thumbnailStep>>(frame, palette, rgba);
}

}  // namespace dulk
