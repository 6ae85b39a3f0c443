/*
 * Checks how four layers of palette indexes become RGBA pixels, once for the frame texture and
 * once for the thumbnail, whose formulas round differently. The compositors are compared with two
 * slow reference functions that work out one pixel at a time in int arithmetic, on palettes and
 * frames drawn from a seeded generator. Other tests set a few pixels by hand, or call the single
 * blend steps directly on four-byte pixels. Throughout, layer 3 is the bottom, layer 0 the top,
 * and index 0 means that nothing is drawn.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <utility>
#include <vector>

#include "note/display_composite.h"

namespace {

using Palette = std::array<dulk::Color, 256>;
using Rgba = std::array<int, 4>;

// The index counts pixels, not bytes. Channels are widened to int so that they compare directly
// with the int arithmetic below and a failure prints them as numbers.
Rgba pixelAt(const std::vector<std::uint8_t>& rgba, std::size_t index) {
    return {rgba[index * 4], rgba[index * 4 + 1], rgba[index * 4 + 2], rgba[index * 4 + 3]};
}

// The formulas written out plainly, every layer from the bottom, no shortcuts.
Rgba referenceFrameTexture(const dulk::Frame& frame, const Palette& palette, std::size_t p) {
    int r = 0, g = 0, b = 0, a = 0;
    for (int l = 3; l >= 0; --l) {
        const int index = frame.layers[static_cast<std::size_t>(l)][p];
        const dulk::Color& s = palette[static_cast<std::size_t>(index)];
        // Skipping clear colours also keeps outA at 1 or more, so the divisions below cannot be by
        // zero.
        if (index == 0 || s.a == 0) continue;
        // Adding 127 before dividing rounds to nearest: alpha 100 over alpha 100 gives 100 + 15627
        // / 255 = 161, where truncation would give 160.
        const int outA = s.a + ((255 - s.a) * a + 127) / 255;
        r = std::min(255, (s.r * s.a + (r * a * (255 - s.a)) / 255 + outA / 2) / outA);
        g = std::min(255, (s.g * s.a + (g * a * (255 - s.a)) / 255 + outA / 2) / outA);
        b = std::min(255, (s.b * s.a + (b * a * (255 - s.a)) / 255 + outA / 2) / outA);
        // The alpha must change last, because the three channel lines weight the colour so far by
        // the alpha from before this layer.
        a = outA;
    }
    return {r, g, b, a};
}

Rgba referenceThumbnail(const dulk::Frame& frame, const Palette& palette, std::size_t p) {
    int r = 0, g = 0, b = 0, a = 0;
    const int bottom = frame.layers[3][p];
    // The bottom layer is copied rather than blended, so its colour arrives exactly. An undrawn or
    // clear bottom leaves four zeros.
    if (bottom != 0 && palette[static_cast<std::size_t>(bottom)].a != 0) {
        const dulk::Color& s = palette[static_cast<std::size_t>(bottom)];
        r = s.r, g = s.g, b = s.b, a = s.a;
    }
    for (int l = 2; l >= 0; --l) {
        const int index = frame.layers[static_cast<std::size_t>(l)][p];
        // Just index 0 is skipped here. A clear colour goes through the formula and changes
        // nothing: with s.a at 0, outA equals a and each channel comes back as r * a / a.
        if (index == 0) continue;
        const dulk::Color& s = palette[static_cast<std::size_t>(index)];
        const int outA = s.a + a * (255 - s.a) / 255;
        // outA is 0 when a clear colour lies over nothing; the channels then keep their values, as
        // there is nothing to divide by.
        if (outA != 0) {
            r = std::min(255, (s.r * s.a + r * a * (255 - s.a) / 255) / outA);
            g = std::min(255, (s.g * s.a + g * a * (255 - s.a) / 255) / outA);
            b = std::min(255, (s.b * s.a + b * a * (255 - s.a) / 255) / outA);
        }
        a = outA;
    }
    return {r, g, b, a};
}

Palette randomPalette(std::mt19937& rng, bool onlyOpaqueOrClear) {
    Palette palette;
    std::uniform_int_distribution<int> byte(0, 255);
    for (auto& c : palette) {
        // A braced list is evaluated left to right, so the draws fall to the channels in a fixed
        // order. Entry 0 gets a random colour too, which compositing has to ignore.
        c = {static_cast<std::uint8_t>(byte(rng)), static_cast<std::uint8_t>(byte(rng)),
             static_cast<std::uint8_t>(byte(rng)), static_cast<std::uint8_t>(byte(rng))};
        // About a quarter of the entries become clear and the rest opaque. In the other mode about
        // a quarter are forced opaque, since a random byte alone would be 255 just once in 256
        // draws.
        if (onlyOpaqueOrClear) c.a = c.a < 64 ? 0 : 255;
        else if (byte(rng) < 64) c.a = 255;
    }
    return palette;
}

// Indexes 0..colours-1 at random, a third of them transparent. Few colours repeat the same
// combinations of four indexes over and over, as a drawing does.
dulk::Frame randomFrame(std::mt19937& rng, int colours = 256) {
    dulk::Frame frame;
    std::uniform_int_distribution<int> index(0, colours - 1);
    std::uniform_int_distribution<int> coin(0, 2);
    for (auto& layer : frame.layers) {
        // The index can itself come out as 0, so with 6 colours a pixel is empty 1/3 + 2/3 * 1/6 =
        // 4/9 of the time. colours must lie in 1..256 for the cast to keep the value.
        for (auto& v : layer) v = coin(rng) == 0 ? 0 : static_cast<std::uint8_t>(index(rng));
    }
    return frame;
}

TEST(DisplayCompositing, MatchesThePlainFormulasOnRandomFrames) {
    std::mt19937 rng(7);
    // The runs cover partial alphas, alphas of just 0 and 255, and six colours, which allow at
    // most 6^4 = 1296 combinations over the whole frame, so pixels with equal stacks are
    // plentiful.
    for (const auto& [binary, colours] : {std::pair{false, 256}, std::pair{true, 256}, std::pair{false, 6}}) {
        const Palette palette = randomPalette(rng, binary);
        const dulk::Frame frame = randomFrame(rng, colours);
        std::vector<std::uint8_t> texture(dulk::kFrameRgbaBytes);
        std::vector<std::uint8_t> thumb(dulk::kFrameRgbaBytes);
        ASSERT_TRUE(dulk::compositeFrameTexture(frame, palette, texture.data()));
        ASSERT_TRUE(dulk::compositeThumbnail(frame, palette, thumb.data()));
        for (std::size_t p = 0; p < dulk::kLayerSize; ++p) {
            // ASSERT ends the test at the first wrong pixel instead of printing one failure for
            // each of many thousands.
            ASSERT_EQ(pixelAt(texture, p), referenceFrameTexture(frame, palette, p)) << "pixel " << p;
            ASSERT_EQ(pixelAt(thumb, p), referenceThumbnail(frame, palette, p)) << "pixel " << p;
        }
    }
}

TEST(DisplayCompositing, HalfAlphaOverOpaqueIsTheRoundedWeightedMean) {
    Palette palette = dulk::defaultPalette();
    palette[40] = {200, 100, 0, 128};
    palette[41] = {0, 50, 255, 255};
    dulk::Frame frame;
    frame.layers[0][0] = 40;
    frame.layers[3][0] = 41;
    std::vector<std::uint8_t> rgba(dulk::kFrameRgbaBytes);
    ASSERT_TRUE(dulk::compositeFrameTexture(frame, palette, rgba.data()));
    // (128 s + 127 d + 127) / 255 per channel, alpha stays 255.
    EXPECT_EQ(pixelAt(rgba, 0), (Rgba{(128 * 200 + 127) / 255, (128 * 100 + 127 * 50 + 127) / 255,
                                      (127 * 255 + 127) / 255, 255}));
    ASSERT_TRUE(dulk::compositeThumbnail(frame, palette, rgba.data()));
    // Without the added 127 the numerators are 25600, 19150 and 32385, and truncation still gives
    // 100, 75 and 127: over an opaque colour these inputs do not tell the two formulas apart.
    EXPECT_EQ(pixelAt(rgba, 0), (Rgba{(128 * 200) / 255, (128 * 100 + 50 * 127) / 255, (255 * 127) / 255, 255}));
}

TEST(DisplayCompositing, TheTopLayerHidesOpaqueLayersBelow) {
    const Palette palette = dulk::defaultPalette();
    dulk::Frame frame;
    frame.layers[0][5] = 5;
    frame.layers[3][5] = 9;
    // Pixel 6 has the same bottom colour with nothing above it, which shows that layer 3 does
    // reach the output when it is not covered.
    frame.layers[3][6] = 9;
    std::vector<std::uint8_t> rgba(dulk::kFrameRgbaBytes);
    ASSERT_TRUE(dulk::compositeFrameTexture(frame, palette, rgba.data()));
    EXPECT_EQ(pixelAt(rgba, 5), (Rgba{palette[5].r, palette[5].g, palette[5].b, 255}));
    EXPECT_EQ(pixelAt(rgba, 6), (Rgba{palette[9].r, palette[9].g, palette[9].b, 255}));
}

TEST(DisplayCompositing, AnEmptyFrameIsTransparentWhateverIndexZeroSays) {
    Palette palette = dulk::defaultPalette();
    // If index 0 were looked up like a colour, this opaque white would fill the picture.
    palette[0] = {255, 255, 255, 255};
    const dulk::Frame frame;
    // The 0xAB fill proves that the zeros are written and not merely left over.
    std::vector<std::uint8_t> rgba(dulk::kFrameRgbaBytes, 0xAB);
    ASSERT_TRUE(dulk::compositeFrameTexture(frame, palette, rgba.data()));
    EXPECT_TRUE(std::all_of(rgba.begin(), rgba.end(), [](std::uint8_t v) { return v == 0; }));
}

TEST(DisplayCompositing, ALayerOfTheWrongSizeLeavesTheOutputUntouched) {
    dulk::Frame frame;
    // One short layer among full ones must be enough for both compositors to refuse the frame.
    frame.layers[2].resize(10);
    std::vector<std::uint8_t> rgba(dulk::kFrameRgbaBytes, 0xAB);
    EXPECT_FALSE(dulk::compositeFrameTexture(frame, dulk::defaultPalette(), rgba.data()));
    EXPECT_FALSE(dulk::compositeThumbnail(frame, dulk::defaultPalette(), rgba.data()));
    EXPECT_EQ(rgba[0], 0xAB);
}

TEST(DisplayCompositing, TranslucentWhiteOverTranslucentWhiteStaysWhite) {
    // The formulas as written give 256 here, which would wrap round to black.
    std::uint8_t texture[4] = {255, 255, 255, 128};
    std::uint8_t thumb[4] = {255, 255, 255, 254};
    // The new alpha is 1 + 32639 / 255 = 128 and the channel (255 + 32512 + 64) / 128 = 256, which
    // has to be held at 255.
    dulk::blendFrameTexture(dulk::Color{255, 255, 255, 1}, texture);
    // Here the new alpha is 254 + 254 / 255 = 254 and the channel (64770 + 254) / 254 = 256 again.
    dulk::blendThumbnail(dulk::Color{255, 255, 255, 254}, thumb);
    EXPECT_EQ((Rgba{texture[0], texture[1], texture[2]}), (Rgba{255, 255, 255}));
    EXPECT_EQ((Rgba{thumb[0], thumb[1], thumb[2]}), (Rgba{255, 255, 255}));
}

// Every pair of alphas, with channels at the extremes and the middle, against the formulas written
// out with plain divisions (a channel held at 255 where the texture formula reaches 256).
TEST(DisplayCompositing, TheStepsMatchThePlainFormulasForEveryPairOfAlphas) {
    const int channels[] = {0, 1, 127, 128, 254, 255};
    for (int sa = 0; sa < 256; ++sa) {
        for (int da = 0; da < 256; ++da) {
            for (int src : channels) {
                for (int dst : channels) {
                    // Source green and destination blue are mirrored, so the three channels carry
                    // different pairs of values and a mixed-up channel shows.
                    const dulk::Color s{static_cast<std::uint8_t>(src), static_cast<std::uint8_t>(255 - src),
                                        static_cast<std::uint8_t>(src), static_cast<std::uint8_t>(sa)};
                    std::uint8_t texture[4] = {static_cast<std::uint8_t>(dst), static_cast<std::uint8_t>(dst),
                                               static_cast<std::uint8_t>(255 - dst), static_cast<std::uint8_t>(da)};
                    // Both steps blend in place, so each needs its own copy of the same starting
                    // pixel.
                    std::uint8_t thumb[4] = {texture[0], texture[1], texture[2], texture[3]};
                    dulk::blendFrameTexture(s, texture);
                    dulk::blendThumbnail(s, thumb);
                    const int textureA = sa + ((255 - sa) * da + 127) / 255;
                    const int thumbA = sa + da * (255 - sa) / 255;
                    Rgba expectTexture{0, 0, 0, textureA};
                    // This starts from the destination's channels because the thumbnail step must
                    // leave them alone when both alphas are 0.
                    Rgba expectThumb{dst, dst, 255 - dst, thumbA};
                    const int sc[3] = {src, 255 - src, src};
                    const int dc[3] = {dst, dst, 255 - dst};
                    for (int k = 0; k < 3; ++k) {
                        if (textureA != 0)
                            expectTexture[static_cast<std::size_t>(k)] = std::min(
                                255, (sc[k] * sa + (dc[k] * da * (255 - sa)) / 255 + textureA / 2) / textureA);
                        if (thumbA != 0)
                            expectThumb[static_cast<std::size_t>(k)] =
                                std::min(255, (sc[k] * sa + dc[k] * da * (255 - sa) / 255) / thumbA);
                    }
                    // With both alphas 0 the texture formula defines no colour, so that one pair
                    // is not compared.
                    if (textureA != 0) {
                        ASSERT_EQ((Rgba{texture[0], texture[1], texture[2], texture[3]}), expectTexture)
                            << "sa " << sa << " da " << da << " src " << src << " dst " << dst;
                    }
                    ASSERT_EQ((Rgba{thumb[0], thumb[1], thumb[2], thumb[3]}), expectThumb)
                        << "sa " << sa << " da " << da << " src " << src << " dst " << dst;
                }
            }
        }
    }
}

TEST(DisplayCompositing, TheTwoFormulasRoundDifferently) {
    const dulk::Color source{100, 100, 100, 100};
    std::uint8_t texture[4] = {10, 10, 10, 100};
    std::uint8_t thumb[4] = {10, 10, 10, 100};
    dulk::blendFrameTexture(source, texture);
    dulk::blendThumbnail(source, thumb);
    // The channels agree, 10687 / 161 and 10607 / 160 both giving 66; the rounding shows in the
    // alpha, 161 against 160.
    EXPECT_EQ((Rgba{texture[0], texture[1], texture[2], texture[3]}), (Rgba{66, 66, 66, 161}));
    EXPECT_EQ((Rgba{thumb[0], thumb[1], thumb[2], thumb[3]}), (Rgba{66, 66, 66, 160}));
}

}  // namespace
