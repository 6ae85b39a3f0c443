/*
 * Flattens a frame's four layers by blending translucent palette colours, either keeping
 * transparency or over white. Both frame functions build a blend table per call and hand it to
 * compositeLayers, which settles the opaque colours itself and calls the blend only where a
 * translucent one shows. compositePixel repeats the arithmetic of OverTransparent one pixel at a
 * time, so a change of rounding in one must be made in the other, or single pixels disagree with
 * whole frames.
 */
#include "note/composite.h"

#include "note/composite_layers.h"

namespace dulk {

namespace {

// One translucent colour over a pixel that may itself be translucent, not premultiplied: weights
// m = f * 255 for the colour and o = b * (255 - f) for what lies below, rounded to nearest.
struct OverTransparent {
    std::uint32_t weight[256];  // f * 255
    std::uint32_t keep[256];    // 255 - f
    std::uint32_t red[256];     // colour channel * weight
    std::uint32_t green[256];
    std::uint32_t blue[256];

    explicit OverTransparent(const Palette& palette) {
        for (std::size_t i = 0; i < 256; ++i) {
            const Color& c = palette[i];
            weight[i] = c.a * 255u;
            keep[i] = 255u - c.a;
            red[i] = c.r * weight[i];
            green[i] = c.g * weight[i];
            blue[i] = c.b * weight[i];
        }
    }

    std::uint32_t operator()(std::uint32_t pixel, std::uint8_t i) const {
        const std::uint32_t o = (pixel >> 24) * keep[i];
        // An alpha of 1 to 254 keeps this divisor above zero even over an empty pixel. It peaks at
        // 65025, so the channel sums below fit in 32 bits.
        const std::uint32_t sum = weight[i] + o;
        const std::uint32_t half = sum / 2;
        const std::uint32_t r = (red[i] + (pixel & 0xFF) * o + half) / sum;
        const std::uint32_t g = (green[i] + ((pixel >> 8) & 0xFF) * o + half) / sum;
        const std::uint32_t b = (blue[i] + ((pixel >> 16) & 0xFF) * o + half) / sum;
        // Over an empty pixel the colour comes through unchanged: alpha 128 gives sum 32640, and
        // (32640 + 127) / 255 is 128.
        return detail::packPixel(r, g, b, (sum + 127) / 255);
    }
};

// One translucent colour over an opaque pixel: each channel (s * a + d * (255 - a) + 127) / 255.
struct OverOpaque {
    std::uint32_t keep[256];  // 255 - a
    std::uint32_t red[256];   // colour channel * a + 127
    std::uint32_t green[256];
    std::uint32_t blue[256];

    explicit OverOpaque(const Palette& palette) {
        for (std::size_t i = 0; i < 256; ++i) {
            const Color& c = palette[i];
            keep[i] = 255u - c.a;
            red[i] = c.r * static_cast<std::uint32_t>(c.a) + 127;
            green[i] = c.g * static_cast<std::uint32_t>(c.a) + 127;
            blue[i] = c.b * static_cast<std::uint32_t>(c.a) + 127;
        }
    }

    // The alpha of pixel is ignored and 255 written, so this holds only over an opaque background.
    // Channel 200 at alpha 128 over 255 gives (25727 + 32385) / 255 = 227.
    std::uint32_t operator()(std::uint32_t pixel, std::uint8_t i) const {
        const std::uint32_t r = (red[i] + (pixel & 0xFF) * keep[i]) / 255;
        const std::uint32_t g = (green[i] + ((pixel >> 8) & 0xFF) * keep[i]) / 255;
        const std::uint32_t b = (blue[i] + ((pixel >> 16) & 0xFF) * keep[i]) / 255;
        return detail::packPixel(r, g, b, 255);
    }
};

}  // namespace

std::uint32_t compositePixel(const Frame& frame, const Palette& palette, std::size_t index) {
    std::uint32_t r = 0, g = 0, b = 0, alpha = 0;
    for (int layer = kLayerCount - 1; layer >= 0; --layer) {
        const std::uint8_t i = frame.layers[static_cast<std::size_t>(layer)][index];
        if (i == 0) continue;
        const Color& c = palette[i];
        const std::uint32_t f = c.a;
        // Besides leaving the pixel alone, this keeps sum from being zero while alpha is still 0.
        if (f == 0) continue;
        // The general formula would give the same values here; the shortcut only saves the
        // divisions.
        if (f == 255) {
            r = c.r;
            g = c.g;
            b = c.b;
            alpha = 255;
            continue;
        }
        const std::uint32_t m = f * 255;
        const std::uint32_t o = alpha * (255 - f);
        const std::uint32_t sum = m + o;
        const std::uint32_t half = sum / 2;
        r = (c.r * m + r * o + half) / sum;
        g = (c.g * m + g * o + half) / sum;
        b = (c.b * m + b * o + half) / sum;
        alpha = (sum + 127) / 255;
    }
    // With nothing visible in any layer this is 0, the same value compositeFrame passes as its
    // background.
    return detail::packPixel(r, g, b, alpha);
}

void compositeFrame(const Frame& frame, const Palette& palette, std::uint32_t* out) {
    // Rows of packed pixels are rows of R, G, B, A bytes on a little-endian machine.
    if constexpr (std::endian::native == std::endian::little) {
        // The final true spreads translucent frames over several cores, unlike
        // compositeFrameOverWhite, which stays on the calling thread.
        compositeLayers(frame, palette, 0, OverTransparent(palette), reinterpret_cast<std::uint8_t*>(out),
                        kCanvasWidth * 4, true);
    } else {
        for (std::size_t i = 0; i < kLayerSize; ++i) out[i] = compositePixel(frame, palette, i);
    }
}

void compositeFrameOverWhite(const Frame& frame, const Palette& palette, std::uint8_t* rgba, std::size_t pitch) {
    compositeLayers(frame, palette, 0xFFFFFFFFu, OverOpaque(palette), rgba, pitch);
}

}  // namespace dulk
