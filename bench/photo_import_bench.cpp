// Photo import: one conversion step (four rows against the ten inks), the whole 90-step
// conversion, and the colour preparation that Use Image does once.
#include <benchmark/benchmark.h>

#include <vector>

#include "editor/photo_convert.h"

namespace {

// Fills a 640 x 360 RGBA buffer with noise that is the same on every run, so timings stay
// comparable. Each byte is bits 24 to 31 of the index times the multiplier: index 1 gives 158,
// index 2 gives 60.
std::vector<std::uint8_t> photo() {
    std::vector<std::uint8_t> rgba(640 * 360 * 4);
    for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 24);
    // Overwrites each fourth byte, the alpha, so every pixel is opaque.
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    return rgba;
}

void BM_ConversionStep(benchmark::State& state) {
    const dulk::Document note;
    const std::vector<std::uint8_t> pixels = photo();
    std::vector<std::uint8_t> layer(dulk::kLayerSize, 0);
    int row = 0;
    for (auto _ : state) {
        editor::convertPhotoRows(layer, pixels, 640, row, row + 4, note.palette, false);
        // 360 is a multiple of 4, so the last step covers rows 356 to 359 and the next starts
        // again at 0; row + 4 never passes the photo's end.
        row = (row + 4) % 360;
        benchmark::DoNotOptimize(layer.data());
    }
    // One step converts 4 rows of 640 pixels, 2560 items.
    state.SetItemsProcessed(state.iterations() * 2560);
}
BENCHMARK(BM_ConversionStep);

void BM_WholeConversion(benchmark::State& state) {
    const dulk::Document note;
    const std::vector<std::uint8_t> pixels = photo();
    std::vector<std::uint8_t> layer(dulk::kLayerSize, 0);
    for (auto _ : state) {
        for (int row = 0; row < 360; row += 4) editor::convertPhotoRows(layer, pixels, 640, row, row + 4, note.palette, false);
        benchmark::DoNotOptimize(layer.data());
    }
}
BENCHMARK(BM_WholeConversion)->Unit(benchmark::kMillisecond);

void BM_PreparePixels(benchmark::State& state) {
    const std::vector<std::uint8_t> pixels = photo();
    std::vector<std::uint8_t> out;
    for (auto _ : state) {
        // The second argument is the row length in bytes, four per pixel.
        editor::preparePhotoPixels(pixels.data(), 640 * 4, true, true, out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_PreparePixels)->Unit(benchmark::kMillisecond);

}  // namespace
