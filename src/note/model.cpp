/*
 * Supplies the note's starting values, blank layers and the default palette, and works out its
 * playback rate.
 */
#include "note/model.h"

namespace dulk {

Frame::Frame() {
    for (auto& layer : layers) layer.assign(kLayerSize, 0);
}

std::array<Color, 256> defaultPalette() {
    std::array<Color, 256> palette;
    palette.fill(Color{0, 0, 0, 255});
    static constexpr Color fixed[16] = {
        {0, 0, 0, 0},       {255, 255, 255, 255}, {0, 0, 0, 255},     {255, 52, 63, 255},
        {255, 119, 28, 255}, {255, 221, 0, 255},   {239, 68, 133, 255}, {0, 172, 102, 255},
        {0, 214, 231, 255}, {21, 82, 151, 255},   {132, 66, 183, 255}, {132, 66, 183, 255},
        {239, 68, 133, 255}, {144, 94, 62, 255},   {115, 122, 131, 255}, {210, 219, 230, 255},
    };
    for (int i = 0; i < 16; ++i) palette[i] = fixed[i];
    for (int i = 0; i < 240; ++i) {
        // Entries 16 to 255 run from black to white: i = 0 gives 0, i = 120 gives 128 and i = 239
        // gives 255.
        const auto v = static_cast<std::uint8_t>(i * 255 / 239);
        palette[16 + i] = Color{v, v, v, 255};
    }
    return palette;
}

double frameRate(const Metadata& metadata) {
    // A speed from 1 to 8 overrides fps, so speed 5 plays at 5.9972. Otherwise fps counts, with
    // zero read as 1.0 to keep the rate positive.
    if (metadata.speed >= 1 && metadata.speed <= 8) return kFixedSpeeds[metadata.speed - 1];
    return metadata.fps == 0 ? 1.0 : static_cast<double>(metadata.fps);
}

}  // namespace dulk
