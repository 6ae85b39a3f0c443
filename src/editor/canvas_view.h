// The arithmetic of the canvas and sequence screens: the frame counter, the pen preset to
// highlight, zoom and pan, the film strip and the seek bar.
#pragma once

#include <cstdint>
#include <string>

#include "editor/paint.h"

namespace editor {

// A frame number with its zeros: "0001", "0099", "0100", "01234".
std::string padFrameNumber(std::uint64_t n);
// "0001 / 01200" for the first of 1,200 frames.
std::string frameCounterText(std::uint64_t current, std::uint64_t count);

inline constexpr int kPenPresets[6] = {1, 2, 4, 8, 16, 32};
// The preset nearest to a pen size; a tie goes to the smaller.
int nearestPenPreset(int penSize);

// The diameter of the disc on the size button.
int sizeButtonDiameter(const ToolState& tools);

struct FilmStrip {
    std::uint64_t first = 0;  // index of the leftmost thumbnail
    int count = 0;            // thumbnails shown, at most 6
    int x0 = 0;               // left edge of the first one
};
inline constexpr int kFilmTileStep = 188;
FilmStrip filmStrip(std::uint64_t frame, std::uint64_t count);

// Canvas zoom by the Up and Down keys and by wheel steps, within 0.5 to 8.
float zoomIn(float zoom);
float zoomOut(float zoom);
float zoomByWheel(float zoom, int wheel);
// The pan of one axis kept so that the zoomed canvas (extent = window size x zoom) covers the window.
int clampPan(int pan, float zoom, int windowSize);

// The seek handle's left edge, and the frame a click at pointer x selects.
int seekHandleX(std::uint64_t frame, std::uint64_t count);
std::uint64_t seekFrame(int pointerX, std::uint64_t count);

}  // namespace editor
