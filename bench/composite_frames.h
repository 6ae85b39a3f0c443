// The frames the compositing benchmarks share: noise on four layers and a drawing.
#pragma once

#include <random>

#include "note/model.h"

namespace benchframes {

// Half of every layer empty, the rest any index.
inline dulk::Frame busyFrame() {
    std::mt19937 rng(1);
    std::uniform_int_distribution<int> index(0, 255);
    dulk::Frame frame;
    for (auto& layer : frame.layers) {
        for (auto& v : layer) v = index(rng) < 128 ? 0 : static_cast<std::uint8_t>(index(rng));
    }
    return frame;
}

// A drawing: an opaque background, a translucent rectangle, opaque stripes and a translucent disc.
inline dulk::Frame drawnFrame() {
    dulk::Frame frame;
    for (int y = 0; y < 360; ++y) {
        for (int x = 0; x < 640; ++x) {
            const std::size_t p = static_cast<std::size_t>(y) * 640 + static_cast<std::size_t>(x);
            frame.layers[3][p] = 200;
            if (x >= 100 && x < 400 && y >= 50 && y < 300) frame.layers[2][p] = 41;
            if (y % 20 < 5) frame.layers[1][p] = 3;
            if ((x - 320) * (x - 320) + (y - 180) * (y - 180) < 6400) frame.layers[0][p] = 43;
        }
    }
    return frame;
}

}  // namespace benchframes
