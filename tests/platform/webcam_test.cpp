/*
 * Feeds small hand-made RGB24 buffers to convertRgb24 and checks the RGBA bytes, the sizes and
 * strides it refuses, and that a refusal leaves the output alone. The last test gives
 * capturePhotoFrom no device or unusable ones and expects null with a fixed error text.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/native.h"

namespace {

using desktop::native::convertRgb24;

TEST(WebcamFrame, PaddedRowsAreSkippedAndAlphaIsOpaque) {
    // 2 x 2 picture, rows padded to 8 bytes.
    const std::vector<std::uint8_t> data{1, 2, 3, 4, 5, 6, 0xEE, 0xEE, 7, 8, 9, 10, 11, 12, 0xEE, 0xEE};
    std::vector<std::uint8_t> rgba;
    // The stride of 8 is two pixels of 3 bytes plus 2 of padding. The 0xEE bytes would show up in
    // the output if padding were read as pixels.
    ASSERT_TRUE(convertRgb24(data.data(), data.size(), 2, 2, 8, rgba));
    EXPECT_EQ(rgba, (std::vector<std::uint8_t>{1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255}));
}

TEST(WebcamFrame, BottomUpRowsComeOutTheRightWayUp) {
    const std::vector<std::uint8_t> data{7, 8, 9, 1, 2, 3};  // the bottom row is stored first
    std::vector<std::uint8_t> rgba;
    // The negative stride marks rows stored bottom first, while the data pointer still gives the
    // start of the buffer.
    ASSERT_TRUE(convertRgb24(data.data(), data.size(), 1, 2, -3, rgba));
    EXPECT_EQ(rgba, (std::vector<std::uint8_t>{1, 2, 3, 255, 7, 8, 9, 255}));
}

struct SizeCase {
    int width;
    int height;
    long stride;
    std::size_t length;
    bool accepted;
};
class WebcamFrameSize : public testing::TestWithParam<SizeCase> {};
TEST_P(WebcamFrameSize, LimitsAreChecked) {
    const SizeCase c = GetParam();
    std::vector<std::uint8_t> data(c.length, 50);
    std::vector<std::uint8_t> rgba{42};
    EXPECT_EQ(convertRgb24(data.data(), data.size(), c.width, c.height, c.stride, rgba), c.accepted);
    if (!c.accepted) {
        EXPECT_EQ(rgba, std::vector<std::uint8_t>{42});
    }
}
// A side may be 4096 at most. A row of 2 pixels needs 6 bytes, so a stride of 5 fails even with 20
// bytes, and two rows need 12, so 11 fail for either sign.
INSTANTIATE_TEST_SUITE_P(Sizes, WebcamFrameSize,
                         testing::Values(SizeCase{4096, 2, 4096 * 3, 4096 * 6, true},
                                         SizeCase{4097, 1, 4097 * 3, 4097 * 3, false},
                                         SizeCase{1, 4096, 3, 4096 * 3, true}, SizeCase{1, 4097, 3, 4097 * 3, false},
                                         SizeCase{0, 1, 3, 3, false}, SizeCase{2, 2, 5, 20, false},  // short stride
                                         SizeCase{2, 2, 6, 11, false},  // buffer too small
                                         SizeCase{2, 2, -6, 11, false}));

TEST(Webcam, NoUsableDeviceGivesTheErrorText) {
    const std::string text = "Could not open a webcam. Check camera access in the system settings.";
    std::string error;
    EXPECT_EQ(desktop::native::capturePhotoFrom({}, error), nullptr);
    EXPECT_EQ(error, text);
    error.clear();
    EXPECT_EQ(desktop::native::capturePhotoFrom({"/nonexistent/video0", "/dev/null"}, error), nullptr);
    EXPECT_EQ(error, text);
}

}  // namespace
