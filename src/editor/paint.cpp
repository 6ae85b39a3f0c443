/*
 * Paints one stroke point at a time into a layer. paintPixel turns the new and the previous screen
 * point into canvas pixels, uses their difference as direction and speed, and hands over to the
 * eraser, brush or pen code. Pixel writes go through a Painter, which clips them to the canvas and
 * notes whether a byte changed; that note is the result. ToolState carries the noise register and
 * the last squiggle and diamond positions from call to call, so a stroke's points must arrive in
 * order with the same ToolState.
 */
#include "editor/paint.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "note/model.h"

namespace editor {

namespace {

constexpr int kW = dulk::kCanvasWidth;
constexpr int kH = dulk::kCanvasHeight;

// Half the side of the box scanned for each eraser shape. Each entry must reach as far as
// tamberlinoEraserContains does, or the shape is cut off: shape 3 accepts squares up to 42, so 6
// (36) is in and 7 (49) is out.
constexpr std::array<int, 8> radii = {0, 1, 3, 6, 4, 7, 6, 6};

constexpr std::array<const char*, 7> outer = {"..###..", ".#####.", "#######", "#######",
                                              "#######", ".#####.", "..###.."};
constexpr std::array<const char*, 5> smallMask = {"..#..", ".###.", "#####", ".###.", "..#.."};
constexpr const auto& inner = smallMask;
constexpr std::array<const char*, 15> largeMask = {
    "......###......", ".....#####.....", "...#########...", "..###########..", ".#############.",
    "###############", "###############", "###############", "###############", "###############",
    ".#############.", "..###########..", "...#########...", ".....#####.....", "......###......"};

struct SprayRow {
    int strands;
    int modulus;
    int offset;
};

// The faster the stroke, the fewer and the wider the strands. Each modulus is twice the offset
// plus one, which centres the jitter on zero: 7 and 3 give -3 to 3.
SprayRow sprayRow(int distanceSquared) {
    if (distanceSquared <= 3) return {8, 7, 3};
    if (distanceSquared <= 7) return {7, 9, 4};
    if (distanceSquared <= 11) return {6, 11, 5};
    if (distanceSquared <= 23) return {5, 13, 6};
    if (distanceSquared <= 47) return {4, 15, 7};
    return {3, 17, 8};
}

int mod(int a, int m) { return a % m; }  // the remainder of signed division, as the patterns define it

// Writes into one layer with one value; remembers whether anything changed.
class Painter {
public:
    // Works out the horizontal run of each dab row once, so that stamping needs no distance tests.
    // Size 4 covers offsets -1 to 2 around centre 0.5 with radius 2: the corner is at squared
    // distance 4.5, over 4, so the dab is a 4 x 4 square without its corners.
    Painter(std::uint8_t* pixels, std::uint8_t value, const ToolState& tools) : pixels_(pixels), value_(value) {
        n_ = std::clamp(tools.penSize, 1, 32);
        // Even sizes cannot be centred and reach one pixel further right and down.
        lo_ = -((n_ - 1) / 2);
        const float c = static_cast<float>(n_ - 1) * 0.5f + static_cast<float>(lo_);
        const float r = std::max(0.5f, static_cast<float>(n_) * 0.5f);
        for (int row = 0; row < n_; ++row) {
            const int j = lo_ + row;
            int left = INT_MAX;
            int right = INT_MIN;
            for (int i = lo_; i < lo_ + n_; ++i) {
                const float di = static_cast<float>(i) - c;
                const float dj = static_cast<float>(j) - c;
                if (tools.squareTip || di * di + dj * dj <= r * r) {
                    left = std::min(left, i);
                    right = std::max(right, i);
                }
            }
            spanLeft_[row] = left;
            spanRight_[row] = right;
        }
    }

    bool changed() const { return changed_; }

    void set(int x, int y) { write(x, y, value_); }
    void clear(int x, int y) { write(x, y, 0); }

    void dab(int cx, int cy) { stampRect(cx, cy, cx, cy); }

    // The union of dabs centred on every point of the rectangle; the disc rows all share a centre
    // column, so each row of the union is one run.
    void stampRect(int x0, int y0, int x1, int y1) {
        const int top = y0 + lo_;
        const int bottom = y1 + lo_ + n_ - 1;
        for (int y = std::max(top, 0); y <= std::min(bottom, kH - 1); ++y) {
            int left = INT_MAX;
            int right = INT_MIN;
            // Dab row `row` lands on y when its centre is y - lo_ - row, which must lie within y0
            // to y1. With size 4, centres 9 to 11 and y = 10, rows 0 to 2 count. Callers must pass
            // x0 <= x1 and y0 <= y1.
            const int firstRow = std::max(0, y - lo_ - y1);
            const int lastRow = std::min(n_ - 1, y - lo_ - y0);
            for (int row = firstRow; row <= lastRow; ++row) {
                // An empty row still holds the INT_MAX and INT_MIN markers, and adding a
                // coordinate to them could overflow.
                if (spanLeft_[row] > spanRight_[row]) continue;
                left = std::min(left, x0 + spanLeft_[row]);
                right = std::max(right, x1 + spanRight_[row]);
            }
            // A run wholly off the canvas ends up with left > right, so the loop below writes
            // nothing.
            left = std::max(left, 0);
            right = std::min(right, kW - 1);
            std::uint8_t* line = pixels_ + static_cast<std::size_t>(y) * kW;
            for (int x = left; x <= right; ++x) {
                if (line[x] != value_) {
                    line[x] = value_;
                    changed_ = true;
                }
            }
        }
    }

    // Bresenham walk with a dab at every point, the end included.
    void dabLine(int x0, int y0, int x1, int y1) {
        const int ax = std::abs(x1 - x0);
        const int ay = std::abs(y1 - y0);
        const int sx = x0 < x1 ? 1 : -1;
        const int sy = y0 < y1 ? 1 : -1;
        int err = ax - ay;
        for (;;) {
            dab(x0, y0);
            if (x0 == x1 && y0 == y1) break;
            // Both tests need the same old error, so it is saved before err changes; when both
            // hold, the step is diagonal. From (0, 0) to (3, 1) the points are (0, 0), (1, 0), (2,
            // 1) and (3, 1).
            const int e2 = 2 * err;
            if (e2 > -ay) {
                err -= ay;
                x0 += sx;
            }
            if (e2 < ax) {
                err += ax;
                y0 += sy;
            }
        }
    }

private:
    // Drops points outside the canvas, so the pattern loops may run over the edge. Rewriting the
    // same value does not count as a change.
    void write(int x, int y, std::uint8_t v) {
        if (x < 0 || x >= kW || y < 0 || y >= kH) return;
        std::uint8_t& p = pixels_[static_cast<std::size_t>(y) * kW + x];
        if (p != v) {
            p = v;
            changed_ = true;
        }
    }

    // Borrowed from the layer, which must outlive the Painter and not be resized meanwhile.
    std::uint8_t* pixels_;
    std::uint8_t value_;
    bool changed_ = false;
    int n_ = 1;
    int lo_ = 0;
    // 32 entries, matching the upper limit of n_; raise both together.
    std::array<int, 32> spanLeft_{};
    std::array<int, 32> spanRight_{};
};

int clampX(int x) { return std::clamp(x, 0, kW - 1); }
int clampY(int y) { return std::clamp(y, 0, kH - 1); }

// Draws one noise value for each '#' of the mask, whether or not it paints. The low byte is
// compared with the threshold, so 98 paints roughly 98 of 256 cells. Rows must be N characters
// long, as the mask is read as a square.
template <std::size_t N>
void airScatter(Painter& p, ToolState& tools, const std::array<const char*, N>& mask, int threshold, int x, int y) {
    constexpr int offset = static_cast<int>(N) / 2;
    for (int r = 0; r < static_cast<int>(N); ++r) {
        for (int c = 0; c < static_cast<int>(N); ++c) {
            if (mask[r][c] != '#') continue;
            const std::uint16_t s = nextNoise(tools.noiseState);
            if ((s & 0xFF) < threshold) p.dab(x + c - offset, y + r - offset);
        }
    }
}

// Shifts both ends at random, by -2 to 2 or, when wide, by -5 to 4. Clamping keeps the ends on the
// canvas and so bounds the walk, even if the previous point lay far outside.
void jitterLine(Painter& p, ToolState& tools, bool wide, int px, int py, int x, int y) {
    const int m = wide ? 10 : 5;
    const int o = wide ? 5 : 2;
    int offsets[4];
    for (int& v : offsets) v = nextNoise(tools.noiseState) % m - o;
    p.dabLine(clampX(px + offsets[0]), clampY(py + offsets[1]), clampX(x + offsets[2]), clampY(y + offsets[3]));
}

void sprayStrands(Painter& p, ToolState& tools, bool heavy, int px, int py, int x, int y, int dx, int dy) {
    SprayRow row = sprayRow(dx * dx + dy * dy);
    // Widens the row but keeps it centred: {8, 7, 3} becomes {9, 13, 6}, offsets -6 to 6. Every
    // second strand doubles them to -12 to 12.
    if (heavy) row = {row.strands + 1, row.modulus + 6, row.offset + 3};
    for (int k = 0; k < row.strands; ++k) {
        const int t = heavy && (k % 2 == 1) ? 2 : 1;
        int offsets[4];
        for (int& v : offsets) v = (nextNoise(tools.noiseState) % row.modulus - row.offset) * t;
        p.dabLine(clampX(px + offsets[0]), clampY(py + offsets[1]), clampX(x + offsets[2]),
                  clampY(y + offsets[3]));
    }
}

// The side dabs swap the axes, so they sit across the movement and further out at higher speed: dx
// = 3, dy = 0 adds one dab 3 pixels below.
void dirTwoPixels(Painter& p, int x, int y, int dx, int dy) {
    p.dab(x, y);
    if (dx != 0 || dy != 0) {
        p.dab(x + dy, y);
        p.dab(x, y + dx);
    }
}

void paintPen(Painter& p, ToolState& tools, int x, int y, int px, int py, int dx, int dy) {
    const bool moved = dx != 0 || dy != 0;
    switch (tools.penType) {
        case PenType::DirTwoPixels: dirTwoPixels(p, x, y, dx, dy); break;
        case PenType::Square3: p.stampRect(x - 1, y - 1, x + 1, y + 1); break;
        case PenType::Square5: p.stampRect(x - 2, y - 2, x + 2, y + 2); break;
        case PenType::Square7: p.stampRect(x - 3, y - 3, x + 3, y + 3); break;
        case PenType::Square9: p.stampRect(x - 4, y - 4, x + 4, y + 4); break;
        case PenType::Squiggle: {
            // Snaps to even coordinates, so x = 7 becomes 6. A block halfway from the last one
            // narrows the gap: from 10 to 14 it lands on 12. A negative squiggleX means there is
            // no earlier block.
            const int ex = x & ~1;
            const int ey = y & ~1;
            if (tools.squiggleX >= 0 && (tools.squiggleX != ex || tools.squiggleY != ey)) {
                const int mx = ((tools.squiggleX + ex) >> 1) & ~1;
                const int my = ((tools.squiggleY + ey) >> 1) & ~1;
                p.stampRect(mx, my, mx + 1, my + 1);
            }
            p.stampRect(ex, ey, ex + 1, ey + 1);
            tools.squiggleX = ex;
            tools.squiggleY = ey;
            break;
        }
        case PenType::Directional: {
            if (dx == 0 || (dy != 0 && dy == dx)) {
                p.dab(x - 1, y);
                p.dab(x + 1, y);
            } else {
                p.dab(x, y - 1);
                p.dab(x, y + 1);
            }
            // Comes after the two side dabs, because from pen size 2 on they cover the centre. The
            // dab that follows may fill it again.
            p.clear(x, y);
            if (std::abs(dx) < std::abs(dy)) {
                p.dab(x + dy, y);
            } else {
                // When dx is 0 here, dy is 0 too, so a point without movement gets its third dab
                // one pixel below.
                p.dab(x, y + (dx == 0 ? 1 : dx));
            }
            break;
        }
        case PenType::SparseAir: {
            // Faster strokes spray thinner: a step of 6 pixels gives m = 5 and a threshold of 78,
            // and from m = 10 on it stays at 60.
            const int m = std::max(std::max(std::abs(dx), std::abs(dy)) - 1, 0);
            airScatter(p, tools, smallMask, 98 - std::min(4 * m, 38), x, y);
            break;
        }
        case PenType::LargeAir: {
            const int m = std::max(std::max(std::abs(dx), std::abs(dy)) - 1, 0);
            airScatter(p, tools, largeMask, 72 - std::min(2 * m, 38), x, y);
            break;
        }
        case PenType::JitterLine:
        case PenType::WideJitter:
            if (moved) {
                jitterLine(p, tools, tools.penType == PenType::WideJitter, px, py, x, y);
            } else {
                p.dab(x, y);
            }
            break;
        case PenType::DenseSpray:
        case PenType::HeavySpray:
            if (moved) {
                sprayStrands(p, tools, tools.penType == PenType::HeavySpray, px, py, x, y, dx, dy);
            } else {
                p.dab(x, y);
            }
            break;
        case PenType::DynamicWidth: {
            // Squared step length: up to one diagonal pixel (2) gives the wide stamp, a step of
            // (2, 0) already the middle form, and (4, 4), which is 32, a single dab.
            const int d2 = dx * dx + dy * dy;
            if (d2 <= 3) {
                p.stampRect(x - 1, y - 1, x + 1, y + 1);
            } else if (d2 <= 31) {
                dirTwoPixels(p, x, y, dx, dy);
            } else {
                p.dab(x, y);
            }
            break;
        }
        case PenType::HollowDiamond: {
            for (int r = 0; r < 7; ++r) {
                for (int c = 0; c < 7; ++c) {
                    if (outer[r][c] == '#') p.set(x - 3 + c, y - 3 + r);
                }
            }
            // The hole is cut around the previous centre, after the new diamond is painted, so it
            // trails one point behind and also opens what the new diamond has just covered. The
            // first point uses its own centre. Pen size plays no part, since single pixels are
            // written.
            const int ax = tools.diamondX < 0 ? x : tools.diamondX;
            const int ay = tools.diamondY < 0 ? y : tools.diamondY;
            for (int r = 0; r < 5; ++r) {
                for (int c = 0; c < 5; ++c) {
                    if (inner[r][c] == '#') p.clear(ax - 2 + c, ay - 2 + r);
                }
            }
            tools.diamondX = x;
            tools.diamondY = y;
            break;
        }
        case PenType::OnePixel:
        default: p.dab(x, y); break;
    }
}

}  // namespace

// Tested on canvas coordinates, not on the offset from the stroke point, so overlapping stamps
// continue one pattern. Pattern 0 holds at (1, 1) and (4, 1); 6 is its exact opposite.
bool brushPatternHolds(int pattern, int px, int py) {
    switch (pattern & 7) {
        case 0: return mod(px, 3) == 1 && mod(py, 3) == 1;
        case 1: return px % 2 == 0 && py % 2 == 0;
        case 2: return px % 2 != 0;
        case 3: return py % 2 != 0;
        case 4: return (px + py) % 2 != 0;
        case 5: return px % 2 != 0 || py % 2 != 0;
        case 6: return !(mod(px, 3) == 1 && mod(py, 3) == 1);
        default: return (px - py) % 5 == 0 || (px + py) % 5 == 0;
    }
}

CanvasMapping canvasMapping(float zoom, int panX, int panY) {
    CanvasMapping m;
    const auto canvasWidth = static_cast<float>(dulk::kCanvasWidth);
    const auto canvasHeight = static_cast<float>(dulk::kCanvasHeight);
    m.width = static_cast<int>(zoom * 2.0f * canvasWidth);
    m.height = static_cast<int>(zoom * 2.0f * canvasHeight);
    m.originX = (kWindowWidth - m.width) / 2 + panX;
    m.originY = (kWindowHeight - m.height) / 2 + panY;
    // Taken from the truncated size rather than from zoom, so that the canvas fills the displayed
    // rectangle. Zoom 1.5 gives 1920 pixels for 640, a scale of 3.
    m.scaleX = static_cast<float>(m.width) / canvasWidth;
    m.scaleY = static_cast<float>(m.height) / canvasHeight;
    return m;
}

// The defaults put the pad at the origin at scale 2, so zoom and pan of the canvas do not affect
// it.
CanvasMapping commentPadMapping() { return CanvasMapping{}; }

void screenToCanvas(const CanvasMapping& mapping, int x, int y, int& canvasX, int& canvasY) {
    // floor, not a plain cast: one screen pixel left of the canvas at scale 2 is -0.5, which must
    // become -1. Truncation would make it 0 and paint the edge column.
    canvasX = static_cast<int>(std::floor(static_cast<float>(x - mapping.originX) / mapping.scaleX));
    canvasY = static_cast<int>(std::floor(static_cast<float>(y - mapping.originY) / mapping.scaleY));
}

bool insideDisplayedCanvas(const CanvasMapping& mapping, int x, int y) {
    return x >= mapping.originX && x < mapping.originX + mapping.width && y >= mapping.originY &&
           y < mapping.originY + mapping.height;
}

// A 16-bit shift register that feeds in a 1 when bits 0 and 3 are equal: 0x1F01 gives 0x0F80, then
// 0x87C0. A state of 0xFFFF maps to itself, so it must never be set to that.
std::uint16_t nextNoise(std::uint16_t& state) {
    const bool feedback = (state & 1) == ((state >> 3) & 1);
    state = static_cast<std::uint16_t>((state >> 1) | (feedback ? 0x8000 : 0));
    return state;
}

bool tamberlinoEraserContains(int shape, int i, int j) {
    const int ai = std::abs(i);
    const int aj = std::abs(j);
    switch (shape & 7) {
        case 0: return i == 0 && j == 0;
        case 1: return ai <= 1 && aj <= 1;
        case 2: return i * i + j * j <= 12;
        case 3: return i * i + j * j <= 42;
        case 4: return ai <= 4 && aj <= 4;
        case 5: return ai <= 7 && aj <= 7;
        case 6: return ai <= 1 && aj <= 6;
        default: return ai <= 6 && aj <= 1;
    }
}

// Returns false without touching the layer or the noise when the layer has the wrong size or the
// point is off the canvas. The previous point is not range-checked.
bool paintPixel(ToolState& tools, const CanvasMapping& mapping, int x, int y, const PreviousPoint& previous,
                int ink, bool commentPad, std::vector<std::uint8_t>& layer) {
    if (layer.size() != dulk::kLayerSize) return false;
    int cx = 0;
    int cy = 0;
    screenToCanvas(mapping, x, y, cx, cy);
    if (cx < 0 || cx >= kW || cy < 0 || cy >= kH) return false;
    int px = cx;
    int py = cy;
    if (previous.active) screenToCanvas(mapping, previous.x, previous.y, px, py);
    const int dx = cx - px;
    const int dy = cy - py;

    // Ink is kept at 1 or more because 0 is the erased value.
    std::uint8_t value = static_cast<std::uint8_t>(std::clamp(ink, 1, 255));
    if (commentPad) {
        value = 1;
    } else if (tools.tool == Tool::Eraser) {
        value = 0;
    }
    Painter p(layer.data(), value, tools);

    if (commentPad) {
        p.dab(cx, cy);
    } else if (tools.tool == Tool::Eraser) {
        const int shape = tools.eraserShape & 7;
        const int h = radii[shape];
        for (int j = -h; j <= h; ++j) {
            for (int i = -h; i <= h; ++i) {
                // set() writes the Painter's value, which is 0 here, pixel by pixel, so the pen
                // size does not alter the eraser.
                if (tamberlinoEraserContains(shape, i, j)) p.set(cx + i, cy + j);
            }
        }
    } else if (tools.tool == Tool::Brush) {
        // Scans 15 x 15 pixels for the advanced brush, otherwise 3 x 3. At 3 x 3, pattern 0 hits
        // exactly one pixel wherever the stroke is inside the canvas.
        const int h = tools.advancedBrush ? 7 : 1;
        for (int j = -h; j <= h; ++j) {
            for (int i = -h; i <= h; ++i) {
                if (brushPatternHolds(tools.brushPattern, cx + i, cy + j)) p.set(cx + i, cy + j);
            }
        }
    } else if (tools.tool == Tool::Pen) {
        paintPen(p, tools, cx, cy, px, py, dx, dy);
    } else {
        p.dab(cx, cy);
    }
    return p.changed();
}

}  // namespace editor
