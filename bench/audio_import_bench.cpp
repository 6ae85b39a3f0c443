// Sound import: a 90-second file cut to the 60-second music cap, per input format and rate.
// The fixtures are made with sox on first use, in the system's temporary folder.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/desktop.h"

namespace {

// The fixture folder, removed when the program ends.
struct FixtureFolder {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("tamberlino-bench-" + std::to_string(getpid()));
    ~FixtureFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

std::string fixture(const std::string& name, const std::string& format) {
    static FixtureFolder fixtures;
    const auto& folder = fixtures.path;
    std::filesystem::create_directories(folder);
    const std::string path = (folder / name).string();
    if (!std::filesystem::exists(path)) {
        const std::string command = "sox -n " + format + " '" + path + "' synth 90 sine 440 2>/dev/null";
        if (std::system(command.c_str()) != 0) return "";
    }
    return path;
}

void importMusic(benchmark::State& state, const std::string& name, const std::string& format) {
    const std::string path = fixture(name, format);
    if (path.empty()) {
        state.SkipWithError("sox could not make the fixture");
        return;
    }
    std::vector<std::int16_t> samples;
    bool truncated = false;
    std::string error;
    for (auto _ : state) {
        if (!desktop::importAudio(path, 60, samples, truncated, error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(samples.data());
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["values"] = static_cast<double>(samples.size());
    state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_ImportWav48kStereo(benchmark::State& state) {
    importMusic(state, "music48.wav", "-r 48000 -c 2 -b 16");
}
void BM_ImportWav44kStereo(benchmark::State& state) {
    importMusic(state, "music44.wav", "-r 44100 -c 2 -b 16");
}
void BM_ImportFlac22kMono(benchmark::State& state) {
    importMusic(state, "music22.flac", "-r 22050 -c 1 -b 16");
}
void BM_ImportOgg44kStereo(benchmark::State& state) {
    importMusic(state, "music44.ogg", "-r 44100 -c 2");
}

}  // namespace

BENCHMARK(BM_ImportWav48kStereo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportWav44kStereo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportFlac22kMono)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportOgg44kStereo)->Unit(benchmark::kMillisecond);
