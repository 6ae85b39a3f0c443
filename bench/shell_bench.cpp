// Start-up to the first presented frame, and one title-screen frame, on SDL's dummy drivers with
// the software renderer.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/app.h"
#include "platform/services.h"

namespace {

std::string& benchDataDir() {
    static std::string folder;
    return folder;
}

struct BenchEnvironment {
    BenchEnvironment() {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::string pattern = (std::filesystem::temp_directory_path() / "tamberlino-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) benchDataDir() = pattern;
        desktop::Services table{};
        table.dataDirectory = []() { return benchDataDir(); };
        desktop::replaceServices(table);
    }
    ~BenchEnvironment() {
        std::error_code error;
        std::filesystem::remove_all(benchDataDir(), error);
    }
};

std::unique_ptr<App> makeApp() {
    static BenchEnvironment environment;
    auto app = std::make_unique<App>();
    app->seams.assetDir = ASSET_SOURCE_DIR;
    app->seams.softwareRenderer = true;
    return app;
}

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
