/*
 * Checks layer compositing, in which layer 0 is on top and layer 3 at the bottom. Fixture tests
 * pin the single-pixel result against worked numbers. The whole-frame results are then compared
 * with that pixel function, or, over white, with a bottom-up reference written here. Pixel results
 * are unpacked into int channels before most comparisons. The tests rely on a new Frame holding
 * index 0 wherever they do not write.
 */
#include <gtest/gtest.h>

#include <vector>

#include "note/composite.h"

namespace {

using dulk::Color;

struct Rgba {
    // Channels are ints because an ostream would print bytes as characters in failure messages.
    int r, g, b, a;
    bool operator==(const Rgba&) const = default;
};

// Red sits in the lowest byte and alpha in the highest, which needs no mask because the shift
// leaves only 8 bits.
Rgba unpack(std::uint32_t p) {
    return {static_cast<int>(p & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>((p >> 16) & 0xFF),
            static_cast<int>(p >> 24)};
}

// GoogleTest finds this by argument-dependent lookup and uses it to print mismatched colours.
void PrintTo(const Rgba& c, std::ostream* os) {
    *os << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

class Compositing : public testing::Test {
protected:
    Compositing() {
        palette.fill(Color{0, 0, 0, 0});
        palette[1] = {10, 20, 30, 128};
        palette[2] = {200, 100, 50, 255};
        palette[3] = {1, 2, 3, 0};
        palette[4] = {40, 50, 60, 255};
        palette[5] = {90, 80, 70, 200};
    }
    Rgba at(std::array<std::uint8_t, 4> indexes) {
        // All four layers of the pixel are rewritten on every call, so a table of cases can share
        // one frame without leftovers.
        for (std::size_t l = 0; l < 4; ++l) frame.layers[l][7] = indexes[l];
        return unpack(dulk::compositePixel(frame, palette, 7));
    }
    dulk::Palette palette;
    dulk::Frame frame;
};

TEST_F(Compositing, HalfAlphaOverOpaqueGivesTheWorkedExample) {
    // m = 32,640, o = 32,385, r = 65,025: red (10 m + 200 o + 32,512) / r = 105.
    EXPECT_EQ(at({0, 1, 2, 0}), (Rgba{105, 60, 40, 255}));
}

TEST_F(Compositing, TableOfLayerStacks) {
    struct Case { std::array<std::uint8_t, 4> layers; Rgba expected; };
    const Case cases[] = {
        {{0, 0, 0, 0}, {0, 0, 0, 0}},            // nothing drawn: transparent black
        {{1, 0, 0, 0}, {10, 20, 30, 128}},       // over transparent black: the palette colour itself
        {{5, 0, 0, 0}, {90, 80, 70, 200}},
        {{4, 0, 0, 2}, {40, 50, 60, 255}},       // opaque layer 0 hides what lies below
        {{2, 0, 0, 4}, {200, 100, 50, 255}},
        {{0, 0, 4, 2}, {40, 50, 60, 255}},       // layer 1 above layer 3
        {{3, 0, 2, 0}, {200, 100, 50, 255}},     // alpha 0 passes what lies below through
        {{3, 3, 3, 3}, {0, 0, 0, 0}},
        {{0, 0, 1, 3}, {10, 20, 30, 128}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(at(c.layers), c.expected)
            << int(c.layers[0]) << " " << int(c.layers[1]) << " " << int(c.layers[2]) << " " << int(c.layers[3]);
    }
}

TEST_F(Compositing, HalfAlphaOverHalfAlphaBlendsAlphaToo) {
    // m = 128 * 255, o = 128 * 127; alpha = (m + o + 127) / 255 = 191.
    const Rgba c = at({1, 5, 0, 0});
    // Entry 5 has alpha 200, so the expected alpha is (32,640 + 25,400 + 127) / 255 = 228.
    EXPECT_EQ(c.a, (128 * 255 + 200 * 127 + 127) / 255);
    const int m = 128 * 255, o = 200 * 127;
    // Colours are weighted by m + o, and half the divisor is added to round: (326,400 + 2,286,000
    // + 29,020) / 58,040 = 45.
    EXPECT_EQ(c.r, (10 * m + 90 * o + (m + o) / 2) / (m + o));
}

// Plain per-pixel over-white compositing, layer 3 first.
Rgba referenceOverWhite(const dulk::Frame& frame, const dulk::Palette& palette, std::size_t p) {
    int c[3] = {255, 255, 255};
    for (int l = 3; l >= 0; --l) {
        const int index = frame.layers[static_cast<std::size_t>(l)][p];
        const Color& s = palette[static_cast<std::size_t>(index)];
        // Index 0 means empty whatever colour the palette holds there, which matters for random
        // palettes, where entry 0 is random too.
        if (index == 0 || s.a == 0) continue;
        const int sc[3] = {s.r, s.g, s.b};
        // Adding 127 rounds to nearest: 10 at alpha 128 over 255 gives (1,280 + 32,385 + 127) /
        // 255 = 132.
        for (int k = 0; k < 3; ++k) c[k] = (sc[k] * s.a + c[k] * (255 - s.a) + 127) / 255;
    }
    return {c[0], c[1], c[2], 255};
}

// Random palettes with opaque, clear and translucent colours, random frames with a third of the
// pixels empty, every pixel compared; the over-white rows have a pitch wider than a row.
TEST(CompositingFrames, WholeFramesMatchThePixelFormulas) {
    std::uint32_t state = 99;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        // The top byte is used because the low bits of a generator modulo a power of two repeat
        // quickly. The fixed seed makes every run identical.
        return state >> 24;
    };
    for (int trial = 0; trial < 4; ++trial) {
        dulk::Palette palette;
        for (auto& c : palette) {
            c = {static_cast<std::uint8_t>(next()), static_cast<std::uint8_t>(next()),
                 static_cast<std::uint8_t>(next()), static_cast<std::uint8_t>(next())};
            if (next() < 64) c.a = 255;
            // Comes after the opaque case, so clear wins when both draws hit.
            if (next() < 32) c.a = 0;
        }
        // Odd trials use only indexes 0 to 6, so layers often share a colour.
        const std::uint32_t colours = trial % 2 == 0 ? 256 : 7;
        dulk::Frame frame;
        for (auto& layer : frame.layers)
            for (auto& v : layer) v = next() % 3 == 0 ? 0 : static_cast<std::uint8_t>(next() % colours);
        std::vector<std::uint32_t> out(dulk::kLayerSize);
        dulk::compositeFrame(frame, palette, out.data());
        constexpr std::size_t kPitch = 640 * 4 + 12;
        std::vector<std::uint8_t> white(kPitch * 360, 0xAB);
        dulk::compositeFrameOverWhite(frame, palette, white.data(), kPitch);
        for (std::size_t p = 0; p < dulk::kLayerSize; ++p) {
            ASSERT_EQ(unpack(out[p]), unpack(dulk::compositePixel(frame, palette, p))) << "trial " << trial << " pixel " << p;
            // Pixel 641 is row 1, column 1, at byte 2,572 + 4 = 2,576.
            const std::uint8_t* px = white.data() + (p / 640) * kPitch + (p % 640) * 4;
            ASSERT_EQ((Rgba{px[0], px[1], px[2], px[3]}), referenceOverWhite(frame, palette, p))
                << "trial " << trial << " pixel " << p;
        }
        // The 12 bytes after each row must keep their fill value, which shows that nothing was
        // written between rows.
        for (std::size_t y = 0; y < 360; ++y)
            for (std::size_t x = 640 * 4; x < kPitch; ++x) ASSERT_EQ(white[y * kPitch + x], 0xAB) << "row " << y;
    }
}

TEST_F(Compositing, FrameMatchesPixelByPixel) {
    for (std::size_t i = 0; i < dulk::kLayerSize; ++i) {
        frame.layers[i % 4][i] = static_cast<std::uint8_t>(i % 6);
        // Dividing by 7 varies the pairing of the two indexes: pixel 997 gets 1 in layer 1 and 142
        // % 6 = 4 in layer 2.
        frame.layers[(i + 1) % 4][i] = static_cast<std::uint8_t>((i / 7) % 6);
    }
    std::vector<std::uint32_t> out(dulk::kLayerSize);
    dulk::compositeFrame(frame, palette, out.data());
    // 997 leaves remainder 1 for both 4 and 6, so successive samples step through the layers and
    // the first index.
    for (std::size_t i = 0; i < dulk::kLayerSize; i += 997) ASSERT_EQ(out[i], dulk::compositePixel(frame, palette, i));
}

TEST_F(Compositing, OverWhiteIsOpaqueAndBlendsEachLayer) {
    frame.layers[3][0] = 1;  // (10, 20, 30) at 128 over white
    frame.layers[0][1] = 2;  // opaque
    frame.layers[2][2] = 3;  // alpha 0 stays white
    frame.layers[3][3] = 2;
    frame.layers[1][3] = 5;  // 200 alpha over opaque
    std::vector<std::uint8_t> rgba(640 * 4 * 360);
    dulk::compositeFrameOverWhite(frame, palette, rgba.data(), 640 * 4);
    // Plain i * 4 addressing works because this pitch has no gap between rows.
    auto px = [&](int i) { return Rgba{rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2], rgba[i * 4 + 3]}; };
    const int w = (10 * 128 + 255 * 127 + 127) / 255;
    EXPECT_EQ(px(0), (Rgba{w, (20 * 128 + 255 * 127 + 127) / 255, (30 * 128 + 255 * 127 + 127) / 255, 255}));
    EXPECT_EQ(px(1), (Rgba{200, 100, 50, 255}));
    EXPECT_EQ(px(2), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(px(3), (Rgba{(90 * 200 + 200 * 55 + 127) / 255, (80 * 200 + 100 * 55 + 127) / 255,
                           (70 * 200 + 50 * 55 + 127) / 255, 255}));
    EXPECT_EQ(px(640 * 360 - 1), (Rgba{255, 255, 255, 255}));
}

}  // namespace
