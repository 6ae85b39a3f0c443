// Strokes: the press gesture (dot, stroke or fill), the stabiliser and the pixel-by-pixel
// interpolation of pointer points into calls of the paint engine.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "editor/paint.h"

namespace editor {

struct EditContext;

struct StrokeState {
    bool replaying = false;
    bool hasPrevious = false;
    float prevX = 0.0f;
    float prevY = 0.0f;
    std::vector<std::pair<int, int>> points;  // raw points buffered for the "After" method
    bool started = false;
    bool active = false;
    int lastX = 0;
    int lastY = 0;
    std::uint64_t pressUndoSerial = 0;  // the undo step this press pushed, 0 for none
};

struct PressState {
    bool deferred = false;
    bool fill = false;
    int screenX = 0;
    int screenY = 0;
    int canvasX = 0;
    int canvasY = 0;
    std::uint32_t ticks = 0;
};

struct StabiliserSettings {
    bool enabled = false;
    bool after = false;  // false: "Real Time"; true: "After"
    int strength = 50;   // 0..100
};

inline constexpr std::size_t kMaxAfterPoints = 50000;
inline constexpr int kFillHoldMs = 450;
inline constexpr int kStrokeMoveSquared = 25;

// One stroke step at screen point (x, y) into a layer. The stabiliser is applied only when given,
// the tool is not the eraser and no replay runs. True when a pixel changed.
bool strokeStep(StrokeState& stroke, ToolState& tools, const CanvasMapping& mapping, int x, int y, int ink,
                bool commentPad, const StabiliserSettings* stabiliser, std::vector<std::uint8_t>& layer);

// The real-time smoother: moves (x, y) toward the raw point from the previous smoothed point.
void smoothPoint(StrokeState& stroke, int strength, int& x, int& y);

// Half-width of the "After" moving average.
int afterHalfWindow(int strength);

// The "After" replay points: the moving average of the buffered points.
std::vector<std::pair<int, int>> afterReplayPoints(const std::vector<std::pair<int, int>>& points, int strength);

// A stroke step into the current layer of the open note; marks the note changed when a pixel changed.
bool strokeAt(EditContext& context, int x, int y);

// The pointer as the canvas screen's update sees it this frame.
struct PointerInput {
    int x = 0;
    int y = 0;
    bool pressed = false;   // went down this frame
    bool held = false;
    bool released = false;  // went up this frame
    bool dialogOpen = false;
    bool panelOpen = false;  // the size, colour or tool panel
    // Where the pointer went down, when it did this frame: the pointer may have moved on within the
    // same frame, and a stroke starts where it was pressed.
    int pressX = 0;
    int pressY = 0;
};

// The pointer is over the displayed canvas and free to draw.
bool pointerOnCanvas(const CanvasMapping& mapping, const PointerInput& pointer, bool pressOnControl);

// The press gesture of one update: press start, the stroke-or-fill decision, drawing while held,
// the release and the stroke end. `pressOnControl` is cleared at the release.
void pressGestureStep(EditContext& context, const PointerInput& pointer, bool& pressOnControl, std::uint32_t now);

// The stroke end: the "After" replay when points are buffered, then the buffer is emptied.
void endStroke(EditContext& context);

// The comment pad's drawing band (logical y, inclusive).
inline constexpr int kCommentBandTop = 72;
inline constexpr int kCommentBandBottom = 619;

// The comment pad's gesture of one update: no undo, no decision delay. True when the drawing changed.
bool commentPadStep(StrokeState& stroke, ToolState& tools, const PointerInput& pointer,
                    std::vector<std::uint8_t>& drawing);

}  // namespace editor
