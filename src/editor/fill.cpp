/*
 * Performs a flood fill in two stages: the whole region is worked out at the press, then written
 * bit by bit as a front spreads from the pressed pixel. beginFillWave stores the pixel list, the
 * value and the target note, frame and layer in the context's FillWaveState. fillWaveStep then has
 * to be called repeatedly with the same millisecond clock until the wave turns inactive. Because
 * the list is sorted by distance, one cursor into it is enough to resume.
 */
#include "editor/fill.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "editor/edit_context.h"

namespace editor {

namespace {
constexpr int kW = dulk::kCanvasWidth;
constexpr int kH = dulk::kCanvasHeight;
}  // namespace

std::vector<FillPixel> fillRegion(const std::uint8_t* layer, int x, int y) {
    std::vector<FillPixel> region;
    if (layer == nullptr || x < 0 || x >= kW || y < 0 || y >= kH) return region;
    const std::uint8_t seed = layer[static_cast<std::size_t>(y) * kW + x];
    std::vector<std::uint8_t> visited(dulk::kLayerSize, 0);
    // Each pixel enters at most once, so this capacity is never exceeded.
    region.reserve(dulk::kLayerSize);
    // The list is its own queue: pixels leave it in the order they entered, which is breadth-first
    // and therefore already sorted by distance.
    const auto seedIndex = static_cast<std::uint32_t>(y * kW + x);
    // Marked on entering the list, not on leaving it, or two neighbours could both queue the same
    // pixel.
    visited[seedIndex] = 1;
    region.push_back({seedIndex, 0});
    for (std::size_t head = 0; head < region.size(); ++head) {
        const FillPixel p = region[head];
        const int px = static_cast<int>(p.index % kW);
        const int py = static_cast<int>(p.index / kW);
        const std::uint32_t d = p.distance + 1;
        auto visit = [&](std::uint32_t n) {
            if (visited[n] == 0 && layer[n] == seed) {
                visited[n] = 1;
                region.push_back({n, d});
            }
        };
        // The edge tests stop the fill wrapping between rows: index 640 is the left end of row 1,
        // and 639 is the right end of row 0.
        if (px > 0) visit(p.index - 1);
        if (px < kW - 1) visit(p.index + 1);
        if (py > 0) visit(p.index - kW);
        if (py < kH - 1) visit(p.index + kW);
    }
    region.shrink_to_fit();  // the wave keeps the list while it runs
    return region;
}

void stopFillWave(FillWaveState& wave) {
    wave.active = false;
    wave.pixels.clear();
    // Clearing alone would keep the list's capacity, which can be a whole canvas of entries.
    wave.pixels.shrink_to_fit();
    wave.next = 0;
}

bool beginFillWave(EditContext& c, int x, int y, std::uint32_t now) {
    std::vector<std::uint8_t>* layer = currentLayer(c);
    if (layer == nullptr || x < 0 || x >= kW || y < 0 || y >= kH) return false;
    const std::uint8_t seed = (*layer)[static_cast<std::size_t>(y) * kW + x];
    // Ink is held to 1..255, so only the eraser can fill with 0.
    const std::uint8_t value =
        c.tools.tool == Tool::Eraser ? 0 : static_cast<std::uint8_t>(std::clamp(c.editor.ink, 1, 255));
    // Refused before the undo step, as the fill would change nothing.
    if (seed == value) return false;
    std::vector<FillPixel> region;
    try {
        region = fillRegion(layer->data(), x, y);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Taken after the region is built, so running out of memory there adds no undo step, and
    // before any pixel changes.
    pushUndo(c);
    FillWaveState& wave = c.fillWave;
    wave.pixels = std::move(region);
    wave.progress = 0.0f;
    wave.next = 0;
    wave.frame = c.editor.frame;
    wave.layer = c.editor.layer;
    wave.value = value;
    wave.lastTicks = now;
    wave.generation = c.noteGeneration;
    wave.active = !wave.pixels.empty();
    return wave.active;
}

void fillWaveStep(EditContext& c, std::uint32_t now) {
    FillWaveState& wave = c.fillWave;
    if (!wave.active) return;
    // The generation ties the wave to the note it began in: a replaced note or an erased frame
    // must never receive the rest of it.
    if (c.note == nullptr || wave.generation != c.noteGeneration || c.editor.frame != wave.frame ||
        c.editor.layer != wave.layer || wave.frame >= c.note->frames.size()) {
        stopFillWave(wave);
        return;
    }
    auto& layer = c.note->frames[wave.frame].writableLayer(static_cast<std::size_t>(wave.layer));
    if (layer.size() != dulk::kLayerSize) {
        stopFillWave(wave);
        return;
    }
    // The unsigned difference stays right when the tick counter wraps. A 250 ms gap counts as 0.1
    // s, moving the front 10 steps.
    const float dt = std::min(static_cast<float>(now - wave.lastTicks) / 1000.0f, kFillWaveMaxStep);
    wave.lastTicks = now;
    wave.progress += kFillWaveSpeed * dt;
    // At progress 1.6 the limit is 1, which covers the pressed pixel and its direct neighbours.
    const auto limit = static_cast<std::uint32_t>(std::floor(wave.progress));
    bool wrote = false;
    while (wave.next < wave.pixels.size() && wave.pixels[wave.next].distance <= limit) {
        layer[wave.pixels[wave.next].index] = wave.value;
        ++wave.next;
        wrote = true;
    }
    if (wrote && c.markDirty) c.markDirty();
    if (wave.next >= wave.pixels.size()) stopFillWave(wave);
}

}  // namespace editor
