#include "editor/compositing.h"

#include <algorithm>
#include <cstring>

namespace editor {

namespace {

using Blend = void (*)(const dulk::Color&, std::uint8_t*);

// Both formulas give exactly the palette colour for an opaque source and leave the pixel alone
// for index 0 or a fully transparent colour. So the topmost opaque layer decides every pixel that
// has no translucent colour above it, which a branch-free pass finds; only pixels with a
// translucent colour are blended layer by layer.
bool composite(const dulk::Frame& frame, const std::array<dulk::Color, 256>& palette, std::uint8_t* rgba,
               Blend blend) {
    for (const auto& layer : frame.layers) {
        if (layer.size() != dulk::kLayerSize) return false;
    }
    std::uint32_t colour[256];
    std::uint32_t opaqueMask[256];
    std::uint8_t translucent[256];
    for (int i = 0; i < 256; ++i) {
        const dulk::Color& c = palette[static_cast<std::size_t>(i)];
        const std::uint8_t bytes[4] = {c.r, c.g, c.b, c.a};
        std::memcpy(&colour[i], bytes, 4);
        opaqueMask[i] = i != 0 && c.a == 255 ? 0xFFFFFFFFu : 0u;
        translucent[i] = i != 0 && c.a != 0 && c.a != 255 ? 1 : 0;
    }
    const std::uint8_t* l0 = frame.layers[0].data();
    const std::uint8_t* l1 = frame.layers[1].data();
    const std::uint8_t* l2 = frame.layers[2].data();
    const std::uint8_t* l3 = frame.layers[3].data();
    for (std::size_t p = 0; p < dulk::kLayerSize; ++p) {
        std::uint32_t out = colour[l3[p]] & opaqueMask[l3[p]];
        out = (colour[l2[p]] & opaqueMask[l2[p]]) | (out & ~opaqueMask[l2[p]]);
        out = (colour[l1[p]] & opaqueMask[l1[p]]) | (out & ~opaqueMask[l1[p]]);
        out = (colour[l0[p]] & opaqueMask[l0[p]]) | (out & ~opaqueMask[l0[p]]);
        std::memcpy(rgba + p * 4, &out, 4);
    }
    bool anyTranslucent = false;
    for (int i = 0; i < 256; ++i) anyTranslucent = anyTranslucent || translucent[i] != 0;
    if (!anyTranslucent) return true;
    // A blended pixel depends only on its four indexes, and a drawing repeats few combinations, so
    // recent results are remembered by their indexes. Key 0 (four transparent indexes) never
    // needs blending, which makes it a safe empty mark.
    constexpr int kMemoBits = 12;
    std::array<std::uint32_t, std::size_t{1} << kMemoBits> memoKey{};
    std::array<std::uint32_t, std::size_t{1} << kMemoBits> memoValue{};
    for (std::size_t p = 0; p < dulk::kLayerSize; ++p) {
        if ((translucent[l0[p]] | translucent[l1[p]] | translucent[l2[p]] | translucent[l3[p]]) == 0) continue;
        const std::uint32_t key = static_cast<std::uint32_t>(l0[p]) | (static_cast<std::uint32_t>(l1[p]) << 8) |
                                  (static_cast<std::uint32_t>(l2[p]) << 16) | (static_cast<std::uint32_t>(l3[p]) << 24);
        const std::size_t slot = (key * 2654435761u) >> (32 - kMemoBits);
        std::uint8_t* out = rgba + p * 4;
        if (memoKey[slot] == key) {
            std::memcpy(out, &memoValue[slot], 4);
            continue;
        }
        const std::uint8_t* layers[4] = {l0, l1, l2, l3};
        int top = 0;
        while (top < 4 && opaqueMask[layers[top][p]] == 0) ++top;
        if (top == 4) std::memset(out, 0, 4);
        for (int l = top - 1; l >= 0; --l) {
            const std::uint8_t index = layers[l][p];
            if (translucent[index] != 0) blend(palette[index], out);
        }
        memoKey[slot] = key;
        std::memcpy(&memoValue[slot], out, 4);
    }
    return true;
}

}  // namespace

// The truncated alpha can make a near-white channel come out at 256; it is held at 255 rather than
// wrapping round to black.
void blendFrameTexture(const dulk::Color& s, std::uint8_t* pixel) {
    const unsigned sa = s.a;
    const unsigned da = pixel[3];
    const unsigned outA = sa + ((255 - sa) * da + 127) / 255;
    const unsigned src[3] = {s.r, s.g, s.b};
    for (int k = 0; k < 3; ++k) {
        const unsigned v = (src[k] * sa + (pixel[k] * da * (255 - sa)) / 255 + outA / 2) / outA;
        pixel[k] = static_cast<std::uint8_t>(std::min(v, 255u));
    }
    pixel[3] = static_cast<std::uint8_t>(outA);
}

void blendThumbnail(const dulk::Color& s, std::uint8_t* pixel) {
    const unsigned sa = s.a;
    const unsigned a = pixel[3];
    const unsigned outA = sa + a * (255 - sa) / 255;
    if (outA != 0) {
        const unsigned src[3] = {s.r, s.g, s.b};
        for (int k = 0; k < 3; ++k) {
            const unsigned v = (src[k] * sa + pixel[k] * a * (255 - sa) / 255) / outA;
            pixel[k] = static_cast<std::uint8_t>(std::min(v, 255u));
        }
    }
    pixel[3] = static_cast<std::uint8_t>(outA);
}

bool compositeFrameTexture(const dulk::Frame& frame, const std::array<dulk::Color, 256>& palette,
                           std::uint8_t* rgba) {
    return composite(frame, palette, rgba, blendFrameTexture);
}

bool compositeThumbnail(const dulk::Frame& frame, const std::array<dulk::Color, 256>& palette,
                        std::uint8_t* rgba) {
    return composite(frame, palette, rgba, blendThumbnail);
}

}  // namespace editor
