// The paint engine: one screen point of a stroke becomes changes of one 640 x 360 layer of
// palette indexes, through the current pen, brush pattern or eraser shape.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "app/shell_types.h"

namespace editor {

enum class Tool : int { Pen = 0, Brush = 1, Eraser = 2 };

// The pens in the order of the pen panel and of penNames; a value outside them acts as OnePixel.
enum class PenType : int {
    OnePixel = 0,
    DirTwoPixels = 1,
    Square3 = 2,
    Squiggle = 3,
    Directional = 4,
    SparseAir = 5,
    JitterLine = 6,
    DenseSpray = 7,
    Square5 = 8,
    Square7 = 9,
    Square9 = 10,
    DynamicWidth = 11,
    HollowDiamond = 12,
    LargeAir = 13,
    WideJitter = 14,
    HeavySpray = 15,
};
inline constexpr int kPenTypeCount = 16;

struct ToolState {
    int penSize = 4;            // dab diameter, used clamped to 1..32
    int brushPattern = 0;       // low three bits used
    int eraserShape = 1;        // low three bits used
    PenType penType = PenType::OnePixel;
    std::uint16_t noiseState = 0x1F01;  // shared by every random pen, never reseeded
    int squiggleX = -1;
    int squiggleY = -1;
    int diamondX = -1;
    int diamondY = -1;
    bool squareTip = false;
    bool advancedBrush = false;
    Tool tool = Tool::Pen;
};

// Where the canvas sits in the window's logical space and how large a canvas pixel is.
struct CanvasMapping {
    int originX = 0;
    int originY = 0;
    int width = kWindowWidth;    // displayed width W
    int height = kWindowHeight;  // displayed height H
    float scaleX = 2.0f;
    float scaleY = 2.0f;
};

CanvasMapping canvasMapping(float zoom, int panX, int panY);
CanvasMapping commentPadMapping();

// The canvas pixel under a screen point; not range-checked.
void screenToCanvas(const CanvasMapping& mapping, int x, int y, int& canvasX, int& canvasY);

// The point lies on the displayed canvas rectangle (half-open).
bool insideDisplayedCanvas(const CanvasMapping& mapping, int x, int y);

// The screen point painted last in the stroke in progress (none when inactive).
struct PreviousPoint {
    bool active = false;
    int x = 0;
    int y = 0;
};

// Paints at screen point (x, y) into a 230,400-byte layer; true when a byte changed value.
// On the comment pad it always lays a plain dab of index 1.
bool paintPixel(ToolState& tools, const CanvasMapping& mapping, int x, int y, const PreviousPoint& previous,
                int ink, bool commentPad, std::vector<std::uint8_t>& layer);

// One step of the shared noise register; returns the new state.
std::uint16_t nextNoise(std::uint16_t& state);

// Whether brush pattern `pattern` paints canvas pixel (px, py).
bool brushPatternHolds(int pattern, int px, int py);

bool tamberlinoEraserContains(int shape, int i, int j);

inline constexpr std::array<const char*, kPenTypeCount> penNames = {
    "1 px",        "Dir 2 px",      "3x3 square", "Squiggle",      "Directional =", "Sparse air",
    "Jitter line", "Dense spray",   "5x5 square", "7x7 square",    "9x9 square",    "Dynamic width",
    "Hollow diamond", "Large air",  "Wide jitter", "Heavy spray"};

}  // namespace editor
