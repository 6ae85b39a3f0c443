/*
 * Times the editor's strokes, fills and frame compositing directly on layers in memory, with no
 * window. Each benchmark builds its layer, note or frame and its output buffer before the timed
 * loop, then passes the result to DoNotOptimize so that the work is not dropped. Strokes and fills
 * run on state structs set up here, while compositing takes its frames from composite_frames.h and
 * adjusts the palette here.
 */
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "composite_frames.h"
#include "note/display_composite.h"
#include "editor/edit_context.h"
#include "editor/fill.h"
#include "editor/stroke.h"

// A 1,000-unit stroke with a size-32 pen of each type; range(0) is the pen type, range(1) the zoom.
static void BM_Stroke1000(benchmark::State& state) {
    const auto mapping = editor::canvasMapping(static_cast<float>(state.range(1)), 0, 0);
    std::vector<std::uint8_t> layer(dulk::kLayerSize, 0);
    editor::ToolState tools;
    tools.penType = static_cast<editor::PenType>(state.range(0));
    tools.penSize = 32;
    for (auto _ : state) {
        // Clearing is part of the measured time; it gives each pass the same blank layer.
        std::memset(layer.data(), 0, layer.size());
        // Both steps share this state, which joins them into one stroke from (140, 200) to (1140,
        // 500). A new one per pass keeps a stroke from continuing the last.
        editor::StrokeState stroke;
        editor::strokeStep(stroke, tools, mapping, 140, 200, 2, false, nullptr, layer);
        editor::strokeStep(stroke, tools, mapping, 1140, 500, 2, false, nullptr, layer);
        benchmark::DoNotOptimize(layer.data());
    }
    state.SetLabel(editor::penNames[static_cast<std::size_t>(state.range(0))]);
}
// 16 pen types at two zooms make 32 runs.
BENCHMARK(BM_Stroke1000)->ArgsProduct({benchmark::CreateDenseRange(0, 15, 1), {1, 8}})->Unit(benchmark::kMillisecond);

// The layer is const and of one colour, so each pass fills the same region without a reset.
static void BM_FillBlankLayer(benchmark::State& state) {
    const std::vector<std::uint8_t> layer(dulk::kLayerSize, 0);
    const int x = static_cast<int>(state.range(0));
    const int y = static_cast<int>(state.range(1));
    for (auto _ : state) benchmark::DoNotOptimize(editor::fillRegion(layer.data(), x, y));
}
BENCHMARK(BM_FillBlankLayer)->Args({0, 0})->Args({320, 180})->Unit(benchmark::kMillisecond);

// The whole fill start a press sees: the undo snapshot, the region and the wave's list.
static void BM_BeginFillWave(benchmark::State& state) {
    dulk::Document note;
    note.frames.resize(1);
    editor::EditorState cursor;
    editor::ToolState tools;
    editor::StrokeState stroke;
    editor::PressState press;
    editor::FillWaveState wave;
    editor::HistoryState history;
    // The context holds the note by pointer, so the note must outlive it.
    editor::EditContext context{&note, 1, cursor, tools, stroke, press, wave, history,
                                editor::canvasMapping(1.0f, 0, 0), {}, {}};
    const int x = static_cast<int>(state.range(0));
    const int y = static_cast<int>(state.range(1));
    for (auto _ : state) benchmark::DoNotOptimize(editor::beginFillWave(context, x, y, 0));
}
BENCHMARK(BM_BeginFillWave)->Args({0, 0})->Args({320, 180})->Unit(benchmark::kMillisecond);

using benchframes::busyFrame;
using benchframes::drawnFrame;

// range(0): 0 = noise with a palette of only opaque and clear colours (the exact fast path),
// 1 = noise with every other colour translucent (the worst case), 2 = a drawing with two translucent colours.
static void BM_CompositeFrameTexture(benchmark::State& state) {
    const dulk::Frame frame = state.range(0) == 2 ? drawnFrame() : busyFrame();
    auto palette = dulk::defaultPalette();
    if (state.range(0) == 1) {
        // Each odd index becomes its own alpha: 1 is nearly clear, 127 about half, and 255 stays
        // opaque.
        for (int i = 1; i < 256; i += 2) palette[static_cast<std::size_t>(i)].a = static_cast<std::uint8_t>(i);
    }
    if (state.range(0) == 2) {
        // 41 and 43 are the indices drawnFrame gives its rectangle and disc; change them there and
        // here together.
        palette[41].a = 128;
        palette[43].a = 60;
    }
    std::vector<std::uint8_t> rgba(dulk::kFrameRgbaBytes);
    for (auto _ : state) {
        dulk::compositeFrameTexture(frame, palette, rgba.data());
        benchmark::DoNotOptimize(rgba.data());
    }
}
BENCHMARK(BM_CompositeFrameTexture)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Runs on the noise frame with the default palette only.
static void BM_CompositeThumbnail(benchmark::State& state) {
    const dulk::Frame frame = busyFrame();
    const auto palette = dulk::defaultPalette();
    std::vector<std::uint8_t> rgba(dulk::kFrameRgbaBytes);
    for (auto _ : state) {
        dulk::compositeThumbnail(frame, palette, rgba.data());
        benchmark::DoNotOptimize(rgba.data());
    }
}
BENCHMARK(BM_CompositeThumbnail)->Unit(benchmark::kMillisecond);
