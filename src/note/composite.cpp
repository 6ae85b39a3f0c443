#include "note/composite.h"

namespace dulk {

namespace {

inline std::uint32_t packPixel(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
    return r | (g << 8) | (b << 16) | (a << 24);
}

}  // namespace

std::uint32_t compositePixel(const Frame& frame, const Palette& palette, std::size_t index) {
    std::uint32_t r = 0, g = 0, b = 0, alpha = 0;
    for (int layer = kLayerCount - 1; layer >= 0; --layer) {
        const std::uint8_t i = frame.layers[static_cast<std::size_t>(layer)][index];
        if (i == 0) continue;
        const Color& c = palette[i];
        const std::uint32_t f = c.a;
        if (f == 0) continue;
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
    return packPixel(r, g, b, alpha);
}

void compositeFrame(const Frame& frame, const Palette& palette, std::uint32_t* out) {
    for (std::size_t i = 0; i < kLayerSize; ++i) out[i] = compositePixel(frame, palette, i);
}

void compositeFrameOverWhite(const Frame& frame, const Palette& palette, std::uint8_t* rgba, std::size_t pitch) {
    for (int y = 0; y < kCanvasHeight; ++y) {
        std::uint8_t* row = rgba + static_cast<std::size_t>(y) * pitch;
        const std::size_t base = static_cast<std::size_t>(y) * kCanvasWidth;
        for (int x = 0; x < kCanvasWidth; ++x) {
            std::uint32_t r = 255, g = 255, b = 255;
            for (int layer = kLayerCount - 1; layer >= 0; --layer) {
                const std::uint8_t i = frame.layers[static_cast<std::size_t>(layer)][base + static_cast<std::size_t>(x)];
                if (i == 0) continue;
                const Color& c = palette[i];
                const std::uint32_t a = c.a;
                if (a == 0) continue;
                r = (c.r * a + r * (255 - a) + 127) / 255;
                g = (c.g * a + g * (255 - a) + 127) / 255;
                b = (c.b * a + b * (255 - a) + 127) / 255;
            }
            std::uint8_t* p = row + static_cast<std::size_t>(x) * 4;
            p[0] = static_cast<std::uint8_t>(r);
            p[1] = static_cast<std::uint8_t>(g);
            p[2] = static_cast<std::uint8_t>(b);
            p[3] = 255;
        }
    }
}

}  // namespace dulk
