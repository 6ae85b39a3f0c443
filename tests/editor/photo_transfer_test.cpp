/*
 * Checks how a transferred photo is read from two files, raw pixels and a short text of options.
 * The layer comes from the options text, and the pixels must have exactly the expected size. Both
 * outputs are written only when both files pass, so a caller keeps its old values after a failure.
 */
#include "editor/photo_transfer.h"

#include <gtest/gtest.h>

#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace {

// A layer of -1 means the options are refused.
struct LayerCase {
    const char* options;
    int layer;
};

// The first line must be a single digit from 0 to 3 with nothing around it except a line ending.
// The other five lines only have to be there: empty ones pass, but a missing one does not.
TEST(TransferPhotoLayer, TakesTheDigitOfTheFirstOfSixLines) {
    const LayerCase cases[] = {
        {"2\ncolor\nnone\n100\n0\n0\n", 2},
        {"0\nink\nordered\n25\n-300\n-180", 0},  // the last line feed may be missing
        {"3\r\ncolor\r\nnone\r\n100\r\n0\r\n0\r\n", 3},
        {"1\n\n\n\n\n\n", 1},
        {"1\n\n\n\n\n", -1},  // five lines
        {"3\nc\nn\n1\n0\n", -1},
        {"4\ncolor\nnone\n100\n0\n0\n", -1},
        {"-1\ncolor\nnone\n100\n0\n0\n", -1},
        {" 2\ncolor\nnone\n100\n0\n0\n", -1},
        {"2x\ncolor\nnone\n100\n0\n0\n", -1},
        {"99999999999999999999\nc\nn\n1\n0\n0\n", -1},
        {"", -1},
    };
    for (const LayerCase& c : cases) EXPECT_EQ(editor::transferPhotoLayer(c.options), c.layer) << c.options;
}

TEST(ReadTransferPhoto, NeedsBothFilesWholeAndLeavesTheOutputsOtherwise) {
    testsupport::TempFolder folder;
    const std::string rgba = folder.file("photo-transfer.rgba");
    const std::string cfg = folder.file("photo-transfer.cfg");
    const std::string options = "1\ncolor\nnone\n100\n0\n0\n";
    const std::vector<std::uint8_t> pixels(editor::kTransferPhotoBytes, 9);
    // Sentinel values that a failed read must leave in place.
    std::vector<std::uint8_t> read = {5};
    int layer = -7;
    EXPECT_FALSE(editor::readTransferPhoto(rgba, cfg, read, layer));  // neither file

    ASSERT_TRUE(testsupport::writeFileBytes(cfg, std::vector<std::uint8_t>(options.begin(), options.end())));
    // The options are valid by now, so only the pixel count can cause the refusal.
    ASSERT_TRUE(testsupport::writeFileBytes(rgba, std::vector<std::uint8_t>(pixels.begin(), pixels.end() - 1)));
    EXPECT_FALSE(editor::readTransferPhoto(rgba, cfg, read, layer));  // one byte short
    EXPECT_EQ(read, std::vector<std::uint8_t>{5});
    EXPECT_EQ(layer, -7);

    ASSERT_TRUE(testsupport::writeFileBytes(rgba, pixels));
    ASSERT_TRUE(editor::readTransferPhoto(rgba, cfg, read, layer));
    EXPECT_EQ(read, pixels);
    EXPECT_EQ(layer, 1);
}

}  // namespace
