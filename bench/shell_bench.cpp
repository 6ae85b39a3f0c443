// Start-up to the first presented frame, and one title-screen frame, on SDL's dummy drivers with
// the software renderer. The fallback fonts are compared side by side: argument 0 runs on a copy of
// the assets without the CJK and emoji faces (DejaVu the only fallback), argument 1 on the assets as
// shipped; each reports the process's resident memory after it.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/text.h"
#include "bench_app.h"

namespace {

using benchapp::makeApp;

// The asset folder of a variant: the source assets, or a copy without the two large fallback faces.
std::string assetsFor(bool withFallbacks) {
    if (withFallbacks) return ASSET_SOURCE_DIR;
    static const std::string copy = [] {
        const std::filesystem::path folder = std::filesystem::path(benchapp::dataDir()) / "assets-dejavu-only";
        std::filesystem::copy(ASSET_SOURCE_DIR, folder, std::filesystem::copy_options::recursive);
        for (int k = 1; k < kFallbackFontCount; ++k) std::filesystem::remove(folder / kFallbackFontFiles[k]);
        return folder.string();
    }();
    return copy;
}

// VmRSS of this process in MiB.
double residentMiB() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            double kib = 0;
            status >> kib;
            return kib / 1024.0;
        }
        status.ignore(4096, '\n');
    }
    return 0;
}

// Latin, German, Chinese, Korean and two emoji: every fallback face is needed.
constexpr const char* kMixedLine = "Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln \xE4\xBD\xA0\xE5\xA5\xBD "
                                   "\xEC\x95\x88\xEB\x85\x95 \xF0\x9F\x98\x80\xF0\x9F\x8E\x89";

// A started app on the given assets that has drawn its first frame; null when start-up failed.
std::unique_ptr<App> startedApp(const std::string& assets) {
    auto app = makeApp();
    app->seams.assetDir = assets;
    if (!app->init(0, nullptr)) return nullptr;
    app->runFrame();
    return app;
}

// Records the resident memory and ends the app, outside the timing.
void finish(benchmark::State& state, std::unique_ptr<App>& app) {
    state.PauseTiming();
    state.counters["rss_mib"] = residentMiB();
    app->shutdown();
    app.reset();
    state.ResumeTiming();
}

void BM_StartWithFallbackFonts(benchmark::State& state) {
    const std::string assets = assetsFor(state.range(0) != 0);
    for (auto _ : state) {
        auto app = startedApp(assets);
        if (app == nullptr) {
            state.SkipWithError("start-up failed");
            break;
        }
        finish(state, app);
    }
}
BENCHMARK(BM_StartWithFallbackFonts)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);

// The first line that needs the CJK and emoji faces, drawn at three sizes: with lazy loading this is
// where those faces are opened.
void BM_FirstMixedScriptLine(benchmark::State& state) {
    const std::string assets = assetsFor(state.range(0) != 0);
    for (auto _ : state) {
        state.PauseTiming();
        auto app = startedApp(assets);
        state.ResumeTiming();
        if (app == nullptr) {
            state.SkipWithError("start-up failed");
            break;
        }
        for (int size : {19, 21, 27}) app->rawText(kMixedLine, 10, 10, size, {0, 0, 0, 255}, false);
        finish(state, app);
    }
}
BENCHMARK(BM_FirstMixedScriptLine)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);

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
