/*
 * Checks the steps that turn an RGBA photo into palette indices on a 640 x 360 layer. A photo is
 * placed by fitting, scaling and shifting it, its pixels are optionally greyed and dithered, and
 * rows are then matched to the nearest ink in batches. The helpers build a solid picture and a
 * small red palette so that the expected values can be worked out by hand. Size limits and layer
 * labels are checked separately.
 */
#include "editor/photo_convert.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using editor::PhotoRect;

struct PlacementCase {
    int w, h, scale, offsetX, offsetY;
    PhotoRect expected;
};

class Placement : public testing::TestWithParam<PlacementCase> {};

// The photo is first fitted inside 640 x 360, then scaled in percent, centred and shifted. For 300
// x 300 at 50: the fit gives 360 x 360, the scale 180 x 180, centring puts it at (230, 90), and
// the shift of (-320, 180) moves it to (-90, 270). A result may lie partly outside the canvas; it
// is not clipped here.
TEST_P(Placement, PlacesThePhotoOnTheCanvas) {
    const PlacementCase c = GetParam();
    const PhotoRect r = editor::photoPlacement(c.w, c.h, c.scale, c.offsetX, c.offsetY);
    EXPECT_EQ(r.x, c.expected.x);
    EXPECT_EQ(r.y, c.expected.y);
    EXPECT_EQ(r.w, c.expected.w);
    EXPECT_EQ(r.h, c.expected.h);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Placement,
    testing::Values(PlacementCase{1280, 720, 100, 0, 0, {0, 0, 640, 360}},
                    PlacementCase{640, 100, 100, 0, 0, {0, 130, 640, 100}},
                    PlacementCase{640, 360, 200, 0, 0, {-320, -180, 1280, 720}},
                    PlacementCase{1, 8192, 100, 0, 0, {319, 0, 1, 360}},  // width rounds to 0, kept at 1
                    PlacementCase{300, 300, 50, -320, 180, {-90, 270, 180, 180}},
                    PlacementCase{333, 100, 75, 0, 0, {80, 108, 480, 144}}));  // 333 x 1.44144 = 480.0

TEST(PhotoSize, AcceptsOneTo8192OnEachSide) {
    EXPECT_TRUE(editor::photoSizeAccepted(1, 8192));
    EXPECT_TRUE(editor::photoSizeAccepted(8192, 1));
    EXPECT_FALSE(editor::photoSizeAccepted(8193, 1));
    EXPECT_FALSE(editor::photoSizeAccepted(1, 8193));
    EXPECT_FALSE(editor::photoSizeAccepted(0, 5));
}

std::vector<std::uint8_t> solid(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    std::vector<std::uint8_t> rgba(640 * 360 * 4);
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = r;
        rgba[i + 1] = g;
        rgba[i + 2] = b;
        rgba[i + 3] = a;
    }
    return rgba;
}

// The pointer reaches into the vector, so it is valid only until that vector is resized or
// destroyed.
const std::uint8_t* at(const std::vector<std::uint8_t>& pixels, int x, int y) {
    return pixels.data() + (static_cast<std::size_t>(y) * 640 + static_cast<std::size_t>(x)) * 4;
}

TEST(PreparePhoto, DitheredGreyMatchesTheWorkedExamples) {
    std::vector<std::uint8_t> out;
    // The two flags are grey and dither. The temporary picture lives until the call returns, so
    // passing its data pointer is fine.
    editor::preparePhotoPixels(solid(200, 100, 50, 77).data(), 640 * 4, true, true, out);
    ASSERT_EQ(out.size(), 921600u);
    // Row 0, column 1: luma 124, offset 3 x 8 - 24 = 0.
    EXPECT_EQ(at(out, 1, 0)[0], 124);
    EXPECT_EQ(at(out, 1, 0)[2], 124);
    // Alpha is neither greyed nor dithered.
    EXPECT_EQ(at(out, 1, 0)[3], 77);
    // Row 1, column 0: offset 3 x 12 - 24 = 12.
    EXPECT_EQ(at(out, 0, 1)[1], 136);
    // Row 0, column 0: offset -24.
    EXPECT_EQ(at(out, 0, 0)[0], 100);
}

TEST(PreparePhoto, ColourWithoutDitherIsCopiedAndDitherClampsAtBothEnds) {
    std::vector<std::uint8_t> out;
    editor::preparePhotoPixels(solid(200, 100, 50, 255).data(), 640 * 4, false, false, out);
    EXPECT_EQ(at(out, 5, 5)[0], 200);
    EXPECT_EQ(at(out, 5, 5)[1], 100);
    EXPECT_EQ(at(out, 5, 5)[2], 50);
    editor::preparePhotoPixels(solid(255, 0, 10, 255).data(), 640 * 4, false, true, out);
    // Row 3, column 0 has the largest matrix value, 15, so the offset is 3 x 15 - 24 = 21.
    EXPECT_EQ(at(out, 0, 3)[0], 255);  // 255 + 21 clamped
    EXPECT_EQ(at(out, 0, 0)[1], 0);    // 0 - 24 clamped
    EXPECT_EQ(at(out, 0, 0)[2], 0);
}

// Entries 1 to 10 are reds from 20 to 200 in steps of 20; entry 0 and those from 11 up stay all
// zero.
std::array<dulk::Color, 256> palette() {
    std::array<dulk::Color, 256> p{};
    for (int i = 1; i <= 10; ++i) p[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i * 20), 0, 0, 255};
    return p;
}

TEST(NearestInk, TiesKeepTheLowerIndex) {
    auto p = palette();
    p[3] = {100, 100, 100, 255};
    p[7] = {100, 100, 100, 255};
    EXPECT_EQ(editor::nearestInk(p, 101, 99, 100, false), 3);
    p[3] = {90, 100, 100, 255};
    p[7] = {110, 100, 100, 255};  // both 3 x 10^2 away from 100
    EXPECT_EQ(editor::nearestInk(p, 100, 100, 100, false), 3);
    // Entry 7 is red 140, one away; entry 6 is red 120, nineteen away.
    EXPECT_EQ(editor::nearestInk(palette(), 139, 0, 0, false), 7);
}

TEST(NearestInk, GreyOnlyUsesGreyInksAndFallsBackToEntryOne) {
    auto p = palette();
    // Entry 10 is exactly this red, yet it is passed over because its channels differ. The
    // all-zero entries do not count as grey inks either.
    EXPECT_EQ(editor::nearestInk(p, 200, 0, 0, true), 1);  // no grey ink at all
    p[9] = {50, 50, 50, 255};
    p[4] = {200, 200, 200, 255};
    // Red 180 is far from both greys, but its zero green and blue lie much closer to 50 than to
    // 200.
    EXPECT_EQ(editor::nearestInk(p, 180, 0, 0, true), 9);
    EXPECT_EQ(editor::nearestInk(p, 180, 180, 180, true), 4);
}

TEST(ConvertRows, FourRowsAtATimeLeaveTransparentPixelsAlone) {
    auto p = palette();
    std::vector<std::uint8_t> pixels = solid(100, 0, 0, 255);
    pixels[(2 * 640 + 7) * 4 + 3] = 23;  // below the opacity threshold
    std::vector<std::uint8_t> layer(dulk::kLayerSize, 0);
    editor::convertPhotoRows(layer, pixels, 640, 0, 4, p, false);
    EXPECT_EQ(layer[0], 5);
    // The last pixel of the batch; the end row, 4, is exclusive.
    EXPECT_EQ(layer[3 * 640 + 639], 5);
    EXPECT_EQ(layer[2 * 640 + 7], 0);
    EXPECT_EQ(layer[4 * 640], 0);  // the next batch
}

TEST(ConvertRows, ATransferPhotoNeverTouchesTheOuterColumns) {
    auto p = palette();
    std::vector<std::uint8_t> pixels(600 * 360 * 4, 255);
    std::vector<std::uint8_t> layer(dulk::kLayerSize, 0);
    // A 600-pixel row is centred on the 640-pixel layer, so (640 - 600) / 2 = 20 columns stay
    // empty on each side and the photo fills columns 20 to 619.
    for (int row = 0; row < 360; row += 4) editor::convertPhotoRows(layer, pixels, 600, row, row + 4, p, false);
    for (int y = 0; y < 360; ++y) {
        EXPECT_EQ(layer[static_cast<std::size_t>(y) * 640 + 19], 0);
        EXPECT_NE(layer[static_cast<std::size_t>(y) * 640 + 20], 0);
        EXPECT_NE(layer[static_cast<std::size_t>(y) * 640 + 619], 0);
        EXPECT_EQ(layer[static_cast<std::size_t>(y) * 640 + 620], 0);
    }
}

}  // namespace

namespace {

// Layer 0 is drawn on top, so the labels say A is in front and D at the back.
TEST(PhotoLayerLabel, NamesTheEndsByWhereTheyAreDrawn) {
    // The escapes are the UTF-8 bytes of a middle dot. The space after them also ends the hex
    // escape, which would otherwise take in the F of Front.
    const std::pair<int, const char*> cases[] = {{0, "Layer A \xC2\xB7 Front"}, {1, "Layer B"}, {2, "Layer C"},
                                                 {3, "Layer D \xC2\xB7 Back"}};
    for (const auto& [layer, label] : cases) EXPECT_EQ(editor::photoLayerLabel(layer), label) << layer;
    EXPECT_EQ(editor::kPhotoDefaultLayer, 3);
}

}  // namespace
