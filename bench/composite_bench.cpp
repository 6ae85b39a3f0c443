// The note's own compositing (PNG cover, MP4 frames) on the frames the editor's compositing is measured
// on: noise with an opaque palette, noise with every other colour translucent (the worst case) and a
// drawing with two translucent colours. range(0) picks the frame and palette as in editor_bench.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "composite_frames.h"
#include "note/composite.h"

namespace {

using benchframes::busyFrame;
using benchframes::drawnFrame;

struct Case {
    dulk::Frame frame;
    dulk::Palette palette;
};

Case caseOf(std::int64_t which) {
    Case c{which == 2 ? drawnFrame() : busyFrame(), dulk::defaultPalette()};
    if (which == 1) {
        for (int i = 1; i < 256; i += 2) c.palette[static_cast<std::size_t>(i)].a = static_cast<std::uint8_t>(i);
    }
    if (which == 2) {
        c.palette[41].a = 128;
        c.palette[43].a = 60;
    }
    return c;
}

void BM_CompositeFrame(benchmark::State& state) {
    const Case c = caseOf(state.range(0));
    std::vector<std::uint32_t> out(dulk::kLayerSize);
    for (auto _ : state) {
        dulk::compositeFrame(c.frame, c.palette, out.data());
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_CompositeFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_CompositeFrameOverWhite(benchmark::State& state) {
    const Case c = caseOf(state.range(0));
    std::vector<std::uint8_t> rgba(dulk::kLayerSize * 4);
    for (auto _ : state) {
        dulk::compositeFrameOverWhite(c.frame, c.palette, rgba.data(), dulk::kCanvasWidth * 4);
        benchmark::DoNotOptimize(rgba.data());
    }
}
BENCHMARK(BM_CompositeFrameOverWhite)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
