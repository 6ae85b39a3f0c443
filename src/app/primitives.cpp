/*
 * Draws filled shapes and rounded frames as stacks of one-pixel-high rows. The free functions work
 * out where each row starts and ends without touching the renderer, and the App methods turn those
 * spans into rectangles through a batch. The colour is set once before the batch fills, since
 * every row of a shape shares it.
 */
#include "app/primitives.h"

#include <algorithm>
#include <cmath>

#include "app/app.h"

int roundedRowInset(int i, int h, int r) {
    if (r <= 0) return 0;
    int dy;
    // Distance from the row where the corner arc reaches full width. With h 10 and r 4, row 0
    // gives 3, the root of 16 - 9 truncates to 2 and the inset is 2; row 3 gives 0 and no inset.
    if (i < r) dy = r - 1 - i;
    else if (i >= h - r) dy = i - (h - r);
    else return 0;
    const float root = std::sqrt(static_cast<float>(r * r - dy * dy));
    return r - static_cast<int>(root);
}

RowSpan roundedRow(int x, int w, int h, int radius, int i) {
    const int r = std::min(radius, std::min(w, h) >> 1);
    const int d = roundedRowInset(i, h, r);
    return {x + d, x + w - 1 - d};
}

int roundedOutlineRow(int x, int w, int h, int radius, int thickness, int i, RowSpan spans[2]) {
    const int half = std::min(w, h) / 2;
    const int r = std::min(radius, half);
    const int t = std::min(thickness, half);
    // The hole is a smaller rounded rectangle, t pixels in on each side, so its corner radius
    // shrinks by t and stops at square corners.
    const int ri = std::max(0, r - t);
    const int hi = h - 2 * t;
    const int d = roundedRowInset(i, h, r);
    const int left = x + d;
    const int right = x + w - 1 - d;
    const int j = i - t;
    // Rows above or below the hole belong wholly to the border and form one span.
    if (j < 0 || j >= hi) {
        spans[0] = {left, right};
        return 1;
    }
    const int e = roundedRowInset(j, hi, ri);
    int count = 0;
    // The hole starts at x + t + e, so the left span ends one pixel before it. For x 0, w 20, h
    // 10, radius 4 and thickness 2, row 5 gives 0 to 1 and 18 to 19.
    const int innerLeft = x + t + e - 1;
    if (left <= innerLeft) spans[count++] = {left, innerLeft};
    const int innerRight = x + w - t - e;
    if (innerRight <= right) spans[count++] = {innerRight, right};
    return count;
}

namespace {

// Collects one-pixel-high row rectangles and sends them to the renderer in batches.
class RowBatch {
public:
    explicit RowBatch(DrawList& list) : list_(list) {}
    // Sends the last partly filled batch, so callers need no final flush.
    ~RowBatch() { flush(); }
    RowBatch(const RowBatch&) = delete;
    RowBatch& operator=(const RowBatch&) = delete;

    void add(int x0, int x1, int y) {
        if (x1 < x0) return;
        rows_[count_++] = {x0, y, x1 - x0 + 1, 1};
        // Flushing at the limit keeps the next write inside the array.
        if (count_ == kSize) flush();
    }
    void flush() {
        if (count_ > 0) list_.fillRects(rows_, count_);
        count_ = 0;
    }

private:
    static constexpr int kSize = 64;
    DrawList& list_;
    SDL_Rect rows_[kSize];
    int count_ = 0;
};

}  // namespace

void App::fill(int x, int y, int w, int h, SDL_Color color) {
    drawList.setColor(color);
    const SDL_Rect rect{x, y, w, h};
    drawList.fillRect(rect);
}

void App::rounded(int x, int y, int w, int h, int radius, SDL_Color color) {
    if (w <= 0 || h <= 0) return;
    drawList.setColor(color);
    RowBatch batch(drawList);
    for (int i = 0; i < h; ++i) {
        const RowSpan span = roundedRow(x, w, h, radius, i);
        batch.add(span.x0, span.x1, y + i);
    }
}

void App::roundedOutline(int x, int y, int w, int h, int radius, int thickness, SDL_Color color) {
    if (thickness <= 0 || h <= 0 || w <= 0) return;
    drawList.setColor(color);
    RowSpan spans[2];
    RowBatch batch(drawList);
    for (int i = 0; i < h; ++i) {
        const int count = roundedOutlineRow(x, w, h, radius, thickness, i, spans);
        for (int k = 0; k < count; ++k) batch.add(spans[k].x0, spans[k].x1, y + i);
    }
}

void App::disc(int cx, int cy, int diameter, SDL_Color color) {
    rounded(cx - diameter / 2, cy - diameter / 2, diameter, diameter, diameter / 2, color);
}

void App::drawTexture(SDL_Texture* texture, int x, int y, int w, int h) {
    const SDL_Rect rect{x, y, w, h};
    drawList.copy(texture, rect);
}
