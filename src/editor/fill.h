// The flood fill: the region a press reaches, nearest first, revealed as a wave over time.
#pragma once

#include <cstdint>
#include <vector>

namespace editor {

struct EditContext;

struct FillPixel {
    std::uint32_t index = 0;     // y * 640 + x
    std::uint32_t distance = 0;  // breadth-first steps from the pressed pixel
};

// The 4-connected region of the pixel's value, in breadth-first order (so sorted by distance).
// Neighbours are visited left, right, up, down. Empty when (x, y) is off the canvas.
std::vector<FillPixel> fillRegion(const std::uint8_t* layer, int x, int y);

struct FillWaveState {
    bool active = false;
    float progress = 0.0f;  // distance reached so far
    std::uint32_t lastTicks = 0;
    std::uint64_t frame = 0;
    int layer = -1;
    std::uint8_t value = 0;
    std::vector<FillPixel> pixels;
    std::uint64_t next = 0;
    std::uint64_t generation = 0;  // the note generation the wave was started in
};

inline constexpr float kFillWaveSpeed = 100.0f;  // distance units per second
inline constexpr float kFillWaveMaxStep = 0.1f;  // seconds; a slow frame never jumps further

void stopFillWave(FillWaveState& wave);

// Starts a fill at canvas pixel (x, y) of the current layer; true when a wave started.
bool beginFillWave(EditContext& context, int x, int y, std::uint32_t now);

// One update of a running wave; writes the pixels the front has reached.
void fillWaveStep(EditContext& context, std::uint32_t now);

}  // namespace editor
