// Fuzzes the photo files the transfer page leaves for the open note: the option lines up to the first
// zero byte, then pixel bytes repeated over the whole 600 x 360 picture. A photo whose options name a
// layer is converted into it as the editor does: only ink presets are painted, and nothing outside
// the picture's columns.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "editor/photo_transfer.h"
#include "fuzz_check.h"
#include "note/model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t zero = input.find('\0');
    const int layer = editor::transferPhotoLayer(input.substr(0, zero));
    FUZZ_CHECK(layer >= -1 && layer <= 3);
    if (layer < 0 || zero == std::string_view::npos || zero + 1 == size) return 0;

    const std::string_view tile = input.substr(zero + 1);
    std::vector<std::uint8_t> pixels(editor::kTransferPhotoBytes);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(tile[i % tile.size()]);
    const auto palette = dulk::defaultPalette();
    std::vector<std::uint8_t> converted(dulk::kLayerSize, 0);
    for (int row = 0; row < dulk::kCanvasHeight; row += editor::kConversionRowsPerStep) {
        editor::convertPhotoRows(converted, pixels, editor::kTransferPhotoWidth, row,
                                 row + editor::kConversionRowsPerStep, palette, layer % 2 == 1);
    }
    const int left = (dulk::kCanvasWidth - editor::kTransferPhotoWidth) / 2;
    for (std::size_t i = 0; i < converted.size(); ++i) {
        const int x = static_cast<int>(i % dulk::kCanvasWidth);
        const std::uint8_t index = converted[i];
        if (x < left || x >= left + editor::kTransferPhotoWidth) FUZZ_CHECK(index == 0);
        FUZZ_CHECK(index <= editor::kInkPresetIndexes.back());
    }
    return 0;
}
