/*
 * Stateless arithmetic for the canvas and sequence screens: it formats the frame counter, sizes
 * the control previews, limits zoom and pan, and converts between frames and pixels for the film
 * strip and seek bar. Frames are zero-based except in padFrameNumber, which prints the number it
 * is given.
 */
#include "editor/canvas_view.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/shell_types.h"

namespace editor {

std::string padFrameNumber(std::uint64_t n) {
    const std::string digits = std::to_string(n);
    if (n <= 9) return "000" + digits;
    if (n <= 99) return "00" + digits;
    return "0" + digits;
}

std::string frameCounterText(std::uint64_t current, std::uint64_t count) {
    return padFrameNumber(current + 1) + " / " + padFrameNumber(count);
}

int nearestPenPreset(int penSize) {
    int best = 0;
    for (int j = 1; j < 6; ++j) {
        if (std::abs(kPenPresets[j] - penSize) < std::abs(kPenPresets[best] - penSize)) best = j;
    }
    return best;
}

int sizeButtonDiameter(const ToolState& tools) {
    switch (tools.tool) {
    case Tool::Pen: return std::clamp(tools.penSize + 5, 8, 24);
    case Tool::Brush: return tools.advancedBrush ? 24 : 12;
    case Tool::Eraser: {
        const int shape = tools.eraserShape & 7;
        return shape == 0 ? 8 : shape <= 3 ? 14 : 22;
    }
    }
    return 12;
}

float zoomIn(float zoom) { return std::min(zoom * 1.25f, 8.0f); }
float zoomOut(float zoom) { return std::max(zoom / 1.25f, 0.5f); }
float zoomByWheel(float zoom, int wheel) { return std::clamp(zoom + 0.2f * static_cast<float>(wheel), 0.5f, 8.0f); }

int clampPan(int pan, float zoom, int windowSize) {
    const int extent = static_cast<int>(static_cast<float>(windowSize) * zoom);
    // A canvas no larger than the window gets no pan. Returning here also keeps limit from going
    // negative, which std::clamp does not allow. At zoom 2 in a 1000 pixel window, pan runs from
    // -500 to 500.
    if (extent <= windowSize + 1) return 0;
    const int limit = (extent - windowSize) / 2;
    return std::clamp(pan, -limit, limit);
}

FilmStrip filmStrip(std::uint64_t frame, std::uint64_t count) {
    FilmStrip strip;
    strip.count = static_cast<int>(std::min<std::uint64_t>(count, 6));
    const std::uint64_t last = count - static_cast<std::uint64_t>(strip.count);
    // The test keeps frame - 2 from wrapping below zero. With 12 frames, frame 10 gives min(8, 6)
    // = 6, so the strip ends on the last frame.
    strip.first = frame < 2 ? 0 : std::min(frame - 2, last);
    strip.x0 = (kWindowWidth - (std::max(strip.count - 1, 0) * 14 + strip.count * 174)) / 2;
    return strip;
}

int seekHandleX(std::uint64_t frame, std::uint64_t count) {
    // Also avoids dividing by zero below.
    if (count <= 1) return 365;
    return 365 + static_cast<int>(std::min(frame, count - 1) * 535 / (count - 1));
}

std::uint64_t seekFrame(int pointerX, std::uint64_t count) {
    if (count == 0) return 0;
    // With 11 frames, pointer 640 gives 10 x 0.499, cut down to frame 4; the last frame needs x
    // 908 or more.
    const double t = std::clamp((static_cast<double>(pointerX) - 373.0) / 535.0, 0.0, 1.0);
    return static_cast<std::uint64_t>(static_cast<double>(count - 1) * t);
}

}  // namespace editor
