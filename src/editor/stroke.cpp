/*
 * Turns pointer input into painted pixels, for the canvas and for the comment pad. On the canvas,
 * pressGestureStep holds a press back until it proves to be a tap, a drag or a hold; taps and
 * drags go through strokeAt to strokeStep, and a hold starts a fill. StrokeState carries the line
 * between calls: `started` means the edit has begun, `active` that there is a last point to
 * connect to. In the stabiliser's "After" mode strokeStep only collects points, and endStroke
 * paints them smoothed on release. The comment pad calls strokeStep directly, with no stabiliser
 * and no undo step.
 */
#include "editor/stroke.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "editor/edit_context.h"

namespace editor {

namespace {

// A press that draws takes its own undo step; the "After" replay may reset only to that one.
void pushPressUndo(EditContext& c) { c.stroke.pressUndoSerial = pushUndo(c); }

// Serves a press that began off the canvas and slid onto it. A press on the canvas has set
// `started` already and takes its undo step once the gesture is decided, so it does not get a
// second one here.
void startEditIfNeeded(EditContext& c) {
    if (c.stroke.started) return;
    pushPressUndo(c);
    c.stroke.started = true;
    c.stroke.active = false;
}

}  // namespace

void smoothPoint(StrokeState& stroke, int strength, int& x, int& y) {
    // The share of the distance covered per call: 1.0 at strength 0, 0.56 at 50 and 0.12 at 100.
    // At strength 50, a step from 100 towards 110 gives 105.6, painted at 106.
    const float g = 1.0f - static_cast<float>(strength) / 100.0f * 0.88f;
    float sx = static_cast<float>(x);
    float sy = static_cast<float>(y);
    if (stroke.hasPrevious) {
        sx = stroke.prevX + (sx - stroke.prevX) * g;
        sy = stroke.prevY + (sy - stroke.prevY) * g;
    } else {
        stroke.hasPrevious = true;
    }
    // The unrounded position is carried on; keeping the rounded one would add up its error and
    // could stop slow movement short of the pointer.
    stroke.prevX = sx;
    stroke.prevY = sy;
    x = static_cast<int>(std::lroundf(sx));
    y = static_cast<int>(std::lroundf(sy));
}

// Adds one pointer position to the line and tells whether the layer changed. x and y are pointer
// coordinates, handed to paintPixel along with the mapping.
bool strokeStep(StrokeState& stroke, ToolState& tools, const CanvasMapping& mapping, int x, int y, int ink,
                bool commentPad, const StabiliserSettings* stabiliser, std::vector<std::uint8_t>& layer) {
    if (!commentPad && stabiliser != nullptr && stabiliser->enabled && tools.tool != Tool::Eraser &&
        !stroke.replaying) {
        if (stabiliser->after) {
            // Nothing is painted yet, hence the false. Points past the cap are dropped. Without
            // the `replaying` test above, endStroke's replay would end up here again and never be
            // painted.
            if (stroke.points.size() < kMaxAfterPoints) stroke.points.emplace_back(x, y);
            return false;
        }
        smoothPoint(stroke, stabiliser->strength, x, y);
    }

    bool changed = false;
    if (stroke.active) {
        const int startX = stroke.lastX;
        const int startY = stroke.lastY;
        const int dx = x - startX;
        const int dy = y - startY;
        // The longer axis sets the number of steps, so the line has no gaps: from (0,0) to (4,2)
        // it visits (1,0), (2,1), (3,1) and (4,2). A pointer that has not moved gives no steps and
        // paints nothing.
        const int n = std::max(std::abs(dx), std::abs(dy));
        for (int i = 1; i <= n; ++i) {
            const int px = startX + dx * i / n;
            const int py = startY + dy * i / n;
            const PreviousPoint previous{true, stroke.lastX, stroke.lastY};
            // paintPixel stands before the ||; the other way round, painting would stop after the
            // first changed pixel.
            changed = paintPixel(tools, mapping, px, py, previous, ink, commentPad, layer) || changed;
            stroke.lastX = px;
            stroke.lastY = py;
        }
        return changed;
    }

    // A new line forgets the pattern positions of the one before and paints its first point with
    // no previous point, so nothing joins the two.
    tools.squiggleX = tools.squiggleY = -1;
    tools.diamondX = tools.diamondY = -1;
    changed = paintPixel(tools, mapping, x, y, PreviousPoint{}, ink, commentPad, layer);
    stroke.lastX = x;
    stroke.lastY = y;
    stroke.active = true;
    return changed;
}

// Points averaged on each side: strength 50 gives 3 and 100 gives 6, so at most 13 points are
// averaged.
int afterHalfWindow(int strength) {
    return std::clamp(static_cast<int>(std::lroundf(static_cast<float>(strength) * 0.06f)), 0, 6);
}

std::vector<std::pair<int, int>> afterReplayPoints(const std::vector<std::pair<int, int>>& points, int strength) {
    const int w = afterHalfWindow(strength);
    const int n = static_cast<int>(points.size());
    std::vector<std::pair<int, int>> out;
    out.reserve(points.size());
    for (int i = 0; i < n; ++i) {
        // At the ends the window is cut short and the divisor shrinks with it. With w = 1, the x
        // values 0, 10, 20 become 5, 10, 15, so the ends are drawn slightly inwards.
        const int lo = std::max(0, i - w);
        const int hi = std::min(n - 1, i + w);
        long long sx = 0;
        long long sy = 0;
        for (int k = lo; k <= hi; ++k) {
            sx += points[static_cast<std::size_t>(k)].first;
            sy += points[static_cast<std::size_t>(k)].second;
        }
        const int count = hi - lo + 1;
        out.emplace_back(static_cast<int>(sx / count), static_cast<int>(sy / count));
    }
    return out;
}

bool strokeAt(EditContext& c, int x, int y) {
    std::vector<std::uint8_t>* layer = currentLayer(c);
    if (layer == nullptr) return false;
    const bool changed =
        strokeStep(c.stroke, c.tools, c.mapping, x, y, c.editor.ink, false, &c.stabiliser, *layer);
    if (changed && c.markDirty) c.markDirty();
    return changed;
}

bool pointerOnCanvas(const CanvasMapping& mapping, const PointerInput& pointer, bool pressOnControl) {
    return pointer.x >= 0 && pointer.x <= 1279 && pointer.y >= 0 && pointer.y <= 719 && !pressOnControl &&
           !pointer.panelOpen && insideDisplayedCanvas(mapping, pointer.x, pointer.y);
}

void pressGestureStep(EditContext& c, const PointerInput& pointer, bool& pressOnControl, std::uint32_t now) {
    StrokeState& stroke = c.stroke;
    PressState& press = c.press;

    PointerInput atPress = pointer;
    // The start is judged by where the pointer went down, as it may have moved since within the
    // same step.
    atPress.x = pointer.pressX;
    atPress.y = pointer.pressY;
    if (pointer.pressed && !pointer.dialogOpen && pointerOnCanvas(c.mapping, atPress, pressOnControl)) {
        int cx = 0;
        int cy = 0;
        screenToCanvas(c.mapping, atPress.x, atPress.y, cx, cy);
        if (cx >= 0 && cx < dulk::kCanvasWidth && cy >= 0 && cy < dulk::kCanvasHeight) {
            stroke.points.clear();
            stroke.hasPrevious = false;
            stroke.pressUndoSerial = 0;
            press.ticks = now;
            press.deferred = true;
            press.fill = false;
            // Set although no undo step exists yet: the step is pushed when the press turns into a
            // drag or a tap. The serial is 0 until then, which endStroke reads as no step of its
            // own.
            stroke.started = true;
            stroke.active = false;
            press.screenX = atPress.x;
            press.screenY = atPress.y;
            press.canvasX = cx;
            press.canvasY = cy;
        }
    }

    if (pointer.held && !pointer.dialogOpen) {
        if (press.deferred) {
            // Widened before subtracting and squaring so that large distances cannot overflow.
            const long long mx = static_cast<long long>(pointer.x) - press.screenX;
            const long long my = static_cast<long long>(pointer.y) - press.screenY;
            if (mx * mx + my * my > kStrokeMoveSquared) {
                press.deferred = false;
                pushPressUndo(c);
                stroke.active = false;
                // The line begins at the press point, so the stretch covered while the press was
                // held back is not lost.
                strokeAt(c, press.screenX, press.screenY);
                strokeAt(c, pointer.x, pointer.y);
            } else if (now - press.ticks >= static_cast<std::uint32_t>(kFillHoldMs)) {
                press.deferred = false;
                press.fill = true;
                beginFillWave(c, press.canvasX, press.canvasY, now);
            }
        } else if (!press.fill) {
            if (pointerOnCanvas(c.mapping, pointer, pressOnControl)) {
                startEditIfNeeded(c);
                strokeAt(c, pointer.x, pointer.y);
            } else {
                // Off the canvas the line is broken but the edit goes on: coming back starts a new
                // line, without a stroke across the gap, under the same undo step.
                stroke.active = false;
            }
        }
    }

    if (pointer.released && !pointer.dialogOpen) {
        // Released before moving far enough or holding long enough, so it is a tap and leaves a
        // single point.
        if (press.deferred) {
            pushPressUndo(c);
            stroke.active = false;
            strokeAt(c, press.screenX, press.screenY);
        } else if (!press.fill && pointerOnCanvas(c.mapping, pointer, pressOnControl)) {
            startEditIfNeeded(c);
            strokeAt(c, pointer.x, pointer.y);
        }
        // Runs after the last point has been added, so the replay includes it. The flags are
        // cleared afterwards, ready for the next press.
        endStroke(c);
        stroke.active = false;
        press.deferred = false;
        press.fill = false;
        pressOnControl = false;
        stroke.started = false;
    }
}

void endStroke(EditContext& c) {
    StrokeState& stroke = c.stroke;
    std::vector<std::uint8_t>* layer = currentLayer(c);
    // With nothing to replay, only the leftovers are cleared, so that neither points nor the
    // smoothing position reach the next stroke.
    if (!c.stabiliser.enabled || !c.stabiliser.after || stroke.points.empty() || layer == nullptr) {
        stroke.points.clear();
        stroke.hasPrevious = false;
        return;
    }
    // Only the step this press pushed holds the layer as it was before the press; an older step
    // exposed by an undo pressed mid-press would throw away earlier work.
    if (!c.history.undo.empty()) {
        const UndoState& top = c.history.undo.back();
        if (top.serial != 0 && top.serial == stroke.pressUndoSerial && top.frame == c.editor.frame &&
            top.layer == c.editor.layer && top.pixels.size() == layer->size()) {
            *layer = top.pixels;
            if (c.markDirty) c.markDirty();
        }
    }
    const std::vector<std::pair<int, int>> points = std::move(stroke.points);
    // A moved-from vector may still hold elements, so it is emptied explicitly.
    stroke.points.clear();
    stroke.replaying = true;
    stroke.active = false;
    for (const auto& [x, y] : afterReplayPoints(points, c.stabiliser.strength)) strokeAt(c, x, y);
    stroke.active = false;
    stroke.replaying = false;
    stroke.hasPrevious = false;
}

bool commentPadStep(StrokeState& stroke, ToolState& tools, const PointerInput& pointer,
                    std::vector<std::uint8_t>& drawing) {
    const CanvasMapping mapping = commentPadMapping();
    const bool inBand = pointer.y >= kCommentBandTop && pointer.y <= kCommentBandBottom;
    bool changed = false;
    // The line starts where the pointer went down, even when it moved on within the same frame.
    if (pointer.pressed && pointer.held && !pointer.dialogOpen && pointer.pressY >= kCommentBandTop &&
        pointer.pressY <= kCommentBandBottom) {
        // `active` is cleared so that the new line does not connect to the end of the last one.
        stroke.started = true;
        stroke.active = false;
        changed = strokeStep(stroke, tools, mapping, pointer.pressX, pointer.pressY, 1, true, nullptr, drawing);
    }
    if (pointer.held && !pointer.dialogOpen && inBand) {
        if (!stroke.started) {
            stroke.started = true;
            stroke.active = false;
        }
        changed = strokeStep(stroke, tools, mapping, pointer.x, pointer.y, 1, true, nullptr, drawing) || changed;
    }
    if (pointer.released && !pointer.dialogOpen) {
        // The step runs before `|| changed`, so the release point is painted even when something
        // changed earlier in the call.
        if (inBand) changed = strokeStep(stroke, tools, mapping, pointer.x, pointer.y, 1, true, nullptr, drawing) || changed;
        stroke.started = false;
        stroke.active = false;
    }
    return changed;
}

}  // namespace editor
