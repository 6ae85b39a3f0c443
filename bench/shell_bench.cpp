// Start-up to the first presented frame, and one title-screen frame, on SDL's dummy drivers with
// the software renderer.
#include <benchmark/benchmark.h>

#include "bench_app.h"

namespace {

using benchapp::makeApp;

void BM_StartToFirstPresentedFrame(benchmark::State& state) {
    for (auto _ : state) {
        auto app = makeApp();
        if (!app->init(0, nullptr)) {
            state.SkipWithError("start-up failed");
            break;
        }
        app->runFrame();
        state.PauseTiming();
        app->shutdown();
        app.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartToFirstPresentedFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_TitleScreenFrame(benchmark::State& state) {
    auto app = makeApp();
    if (!app->init(0, nullptr)) {
        state.SkipWithError("start-up failed");
        return;
    }
    app->seams.manualClock = true;
    app->seams.ticks = app->screen.startTicks + 1000;  // the fade-in is over
    app->runFrame();
    for (auto _ : state) app->runFrame();
    app->shutdown();
}
BENCHMARK(BM_TitleScreenFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
