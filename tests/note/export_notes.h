// Small notes for the exporter tests: frames of large, recognisable blocks on every layer.
#pragma once

#include <cstddef>
#include <vector>

#include "note/composite.h"
#include "support/note_builders.h"

namespace exportnotes {

inline void fillRect(dulk::Frame& frame, int layer, int x0, int y0, int x1, int y1, std::uint8_t index) {
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            frame.layers[static_cast<std::size_t>(layer)][static_cast<std::size_t>(y * dulk::kCanvasWidth + x)] = index;
        }
    }
}

// frameCount frames over the built-in palette: a background on layer 3, a block on layer 2, a bar on
// layer 1 and a square on layer 0 that moves with the frame number; some pixels stay transparent.
inline dulk::Document blockNote(int frameCount) {
    dulk::Document note = testsupport::minimalNote();
    note.frames.assign(static_cast<std::size_t>(frameCount), dulk::Frame{});
    for (int f = 0; f < frameCount; ++f) {
        dulk::Frame& frame = note.frames[static_cast<std::size_t>(f)];
        fillRect(frame, 3, 0, 0, 640, 300, static_cast<std::uint8_t>(16 + (f * 37) % 240));
        fillRect(frame, 2, 100, 50, 400, 250, 3);
        fillRect(frame, 1, 0, 150, 640, 200, 8);
        fillRect(frame, 0, 20 + f * 16, 20, 84 + f * 16, 84, 9);
    }
    return note;
}

// RGBA bytes of a composited frame, as an image reader reports them.
inline std::vector<std::uint8_t> compositeBytes(const dulk::Frame& frame, const dulk::Palette& palette) {
    std::vector<std::uint32_t> pixels(dulk::kLayerSize);
    dulk::compositeFrame(frame, palette, pixels.data());
    std::vector<std::uint8_t> bytes;
    bytes.reserve(pixels.size() * 4);
    for (std::uint32_t p : pixels) {
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(p >> shift));
    }
    return bytes;
}

}  // namespace exportnotes
