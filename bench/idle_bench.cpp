// Idle cost on the library screen under a virtual X display (Xvfb), where no vertical sync paces
// the loop: the real program's CPU share over 10 s, and the same loop in-process with its frame
// intervals. Needs Xvfb and xdotool; each benchmark skips itself when they are missing.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "platform/services.h"
#include "whole_process.h"

namespace {

using benchprocess::commandSucceeds;
using benchprocess::spawn;
using benchprocess::stop;
using benchprocess::TempFolder;
using benchprocess::VirtualDisplay;
using Clock = std::chrono::steady_clock;
constexpr double kSeconds = 10.0;

// User plus system CPU time of a process, in seconds, from /proc.
double processCpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) return 0.0;
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    unsigned long long utime = 0;
    unsigned long long stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double selfCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The real program: started on a fresh data folder, taken from the title to the library with the
// A key (Return), then left alone for 10 s.
void BM_ProgramIdleOnLibraryUnderXvfb(benchmark::State& state) {
    VirtualDisplay display;
    if (!display.ready()) {
        state.SkipWithError("Xvfb or xdotool is missing");
        return;
    }
    for (auto _ : state) {
        TempFolder data;
        const pid_t program = spawn({PROGRAM_PATH}, {"DISPLAY=" + display.name, "XDG_DATA_HOME=" + data.path,
                                                     "SDL_AUDIODRIVER=dummy"});
        const std::string find = "DISPLAY=" + display.name + " xdotool search --name '^Tamberlino Studio$'";
        bool shown = false;
        for (int i = 0; i < 200 && !shown; ++i) {
            shown = commandSucceeds(find);
            if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!shown) {
            stop(program);
            state.SkipWithError("the program showed no window");
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        commandSucceeds("DISPLAY=" + display.name + " xdotool search --name '^Tamberlino Studio$' windowfocus --sync "
                        "key --clearmodifiers Return");
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        const double cpu0 = processCpuSeconds(program);
        const auto t0 = Clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(kSeconds));
        const double cpu1 = processCpuSeconds(program);
        const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
        const std::string shot = std::string(BENCH_BUILD_DIR) + "/screenshots/idle-bench-library.png";
        std::filesystem::create_directories(std::string(BENCH_BUILD_DIR) + "/screenshots");
        commandSucceeds("import -display " + display.name + " -window root " + shot);
        stop(program);
        state.counters["cpu_percent_of_a_core"] = 100.0 * (cpu1 - cpu0) / wall;
    }
}
BENCHMARK(BM_ProgramIdleOnLibraryUnderXvfb)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

std::string& benchDataDir() {
    static std::string folder;
    return folder;
}

// The same loop in this process (real renderer choice, no test seams), timing every frame from one
// paced frame end to the next.
void BM_PacedLoopOnLibraryUnderXvfb(benchmark::State& state) {
    VirtualDisplay display;
    if (!display.ready()) {
        state.SkipWithError("Xvfb or xdotool is missing");
        return;
    }
    setenv("DISPLAY", display.name.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    TempFolder data;
    benchDataDir() = data.path;
    desktop::Services table{};
    table.dataDirectory = []() { return benchDataDir(); };
    const desktop::ScopedServices services(table);
    for (auto _ : state) {
        auto app = std::make_unique<App>();
        app->seams.assetDir = ASSET_SOURCE_DIR;
        if (!app->init(0, nullptr)) {
            state.SkipWithError("start-up failed");
            break;
        }
        app->screen.current = app->screen.target = Screen::Library;
        app->screen.phase = 0;
        for (int i = 0; i < 30; ++i) {  // settle: caches filled, screen drawn once
            app->runFrame();
            app->paceFrame();
        }
        std::vector<double> frames;
        // The frame's own work (poll to present), apart from the pacing wait after it.
        std::vector<double> work;
        const double cpu0 = selfCpuSeconds();
        const auto t0 = Clock::now();
        auto last = t0;
        while (std::chrono::duration<double>(last - t0).count() < kSeconds) {
            const auto begin = Clock::now();
            app->runFrame();
            work.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
            app->paceFrame();
            const auto t = Clock::now();
            frames.push_back(std::chrono::duration<double, std::milli>(t - last).count());
            last = t;
        }
        const double cpu1 = selfCpuSeconds();
        const double wall = std::chrono::duration<double>(last - t0).count();
        app->shutdown();
        std::sort(frames.begin(), frames.end());
        std::sort(work.begin(), work.end());
        state.counters["cpu_percent_of_a_core"] = 100.0 * (cpu1 - cpu0) / wall;
        state.counters["fps"] = static_cast<double>(frames.size()) / wall;
        state.counters["frame_ms_median"] = frames[frames.size() / 2];
        state.counters["frame_ms_max"] = frames.back();
        state.counters["work_ms_median"] = work[work.size() / 2];
        state.counters["work_ms_max"] = work.back();
        state.counters["frames_over_20ms"] = static_cast<double>(
            std::count_if(frames.begin(), frames.end(), [](double ms) { return ms > 20.0; }));
    }
}
BENCHMARK(BM_PacedLoopOnLibraryUnderXvfb)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
