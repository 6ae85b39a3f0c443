// Start to first frame of the real program under a private Xvfb, as whole processes, against a minimal
// SDL program (bench/first_frame/minimal_sdl.cpp) that only opens the same window and renderer and
// presents one clear frame. A probe loaded with LD_PRELOAD ends each process at its first present and
// writes the time. The program is timed on a library without notes and on one holding a 9,999-frame
// note; the three are run in turn, round after round, so that a ratio compares runs made side by side.
// Needs Xvfb and xdotool; skips itself when they are missing.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "long_note.h"
#include "whole_process.h"

namespace {

using benchprocess::TempFolder;
using benchprocess::VirtualDisplay;

constexpr int kRounds = 11;

std::int64_t monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Milliseconds from the start of the process to its first present; negative when it presented nothing.
double startToFirstPresent(const std::string& program, const std::string& display, const std::string& dataHome,
                           const std::string& stampFile) {
    std::filesystem::remove(stampFile);
    const std::int64_t start = monotonicNs();
    const pid_t pid = benchprocess::spawn(
        {program}, {"DISPLAY=" + display, "XDG_DATA_HOME=" + dataHome, "SDL_AUDIODRIVER=dummy",
                    "LD_PRELOAD=" PRESENT_PROBE_PATH, "FIRST_PRESENT_FILE=" + stampFile});
    int status = 0;
    waitpid(pid, &status, 0);
    std::ifstream in(stampFile);
    std::int64_t presented = 0;
    if (!(in >> presented)) return -1.0;
    return static_cast<double>(presented - start) / 1e6;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void BM_StartToFirstFrameUnderXvfb(benchmark::State& state) {
    VirtualDisplay display;
    if (!display.ready()) {
        state.SkipWithError("Xvfb or xdotool is missing");
        return;
    }
    const std::string longNote = benchnote::longNoteFile(9999);
    if (longNote.empty()) {
        state.SkipWithError("could not write the long note");
        return;
    }
    TempFolder empty;
    TempFolder withLongNote;
    TempFolder stamps;
    const std::string stamp = stamps.path + "/present";
    // A first start makes the identity and the folders; every timed start finds them.
    for (const std::string& home : {empty.path, withLongNote.path}) {
        if (startToFirstPresent(PROGRAM_PATH, display.name, home, stamp) < 0) {
            state.SkipWithError("the program presented no frame");
            return;
        }
    }
    std::error_code error;
    std::filesystem::copy_file(longNote,
                               withLongNote.path + "/Tamberlino Studio/tamberlinos/Tamberlinos/0123456789ABCDEF.dulk",
                               error);
    if (error) {
        state.SkipWithError("could not place the long note");
        return;
    }
    startToFirstPresent(MINIMAL_SDL_PATH, display.name, empty.path, stamp);  // warms the caches alike

    std::vector<double> minimal, program, programLong, ratio, ratioLong;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            const double m = startToFirstPresent(MINIMAL_SDL_PATH, display.name, empty.path, stamp);
            const double p = startToFirstPresent(PROGRAM_PATH, display.name, empty.path, stamp);
            const double l = startToFirstPresent(PROGRAM_PATH, display.name, withLongNote.path, stamp);
            if (m <= 0 || p <= 0 || l <= 0) {
                state.SkipWithError("a start presented no frame");
                return;
            }
            minimal.push_back(m);
            program.push_back(p);
            programLong.push_back(l);
            ratio.push_back(p / m);
            ratioLong.push_back(l / p);
        }
    }
    state.counters["minimal_ms"] = median(minimal);
    state.counters["program_ms"] = median(program);
    state.counters["with_9999_frames_ms"] = median(programLong);
    state.counters["program_over_minimal"] = median(ratio);
    state.counters["long_over_empty"] = median(ratioLong);
    state.counters["program_over_minimal_max"] = *std::max_element(ratio.begin(), ratio.end());
}
BENCHMARK(BM_StartToFirstFrameUnderXvfb)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
