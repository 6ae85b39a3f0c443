// Sound import: music files cut to the 60-second cap, per input format and rate, and the anchor for
// the compressed ones: ffmpeg's own program decoding the same file to 48 kHz stereo, as a whole
// process. The fixtures are made with sox and ffmpeg on first use, in the system's temporary folder.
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

// The path of a fixture made by `before` + path + `after`; empty when the tool failed.
std::string fixture(const std::string& name, const std::string& before, const std::string& after) {
    static FixtureFolder fixtures;
    const auto& folder = fixtures.path;
    std::filesystem::create_directories(folder);
    const std::string path = (folder / name).string();
    if (!std::filesystem::exists(path)) {
        const std::string command = before + " '" + path + "'" + after + " >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) return "";
    }
    return path;
}

std::string soxTone(const std::string& name, const std::string& format) {
    return fixture(name, "sox -n " + format, " synth 90 sine 440");
}

// Music-like content for the lossy coders: two tones and a little noise, 44.1 kHz stereo.
std::string ffmpegMusic(const std::string& name, int seconds, const std::string& codec) {
    const std::string channel = "0.3*sin(2*PI*440*t)+0.2*sin(2*PI*1250*t)+0.05*(2*random(0)-1)";
    return fixture(name,
                   "ffmpeg -nostdin -y -f lavfi -i 'aevalsrc=" + channel + "|" + channel +
                       ":s=44100:d=" + std::to_string(seconds) + "' " + codec,
                   "");
}

void importMusic(benchmark::State& state, const std::string& path) {
    if (path.empty()) {
        state.SkipWithError("the fixture could not be made");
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

// The anchor: the same file decoded to 16-bit stereo at 48 kHz by ffmpeg's program.
void ffmpegDecode(benchmark::State& state, const std::string& path) {
    if (path.empty()) {
        state.SkipWithError("the fixture could not be made");
        return;
    }
    const std::string command = "ffmpeg -nostdin -v error -i '" + path + "' -f s16le -ar 48000 -ac 2 -y /dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) state.SkipWithError("ffmpeg failed");
    }
}

void BM_ImportWav48kStereo(benchmark::State& state) { importMusic(state, soxTone("music48.wav", "-r 48000 -c 2 -b 16")); }
void BM_ImportWav44kStereo(benchmark::State& state) { importMusic(state, soxTone("music44.wav", "-r 44100 -c 2 -b 16")); }
void BM_ImportFlac22kMono(benchmark::State& state) { importMusic(state, soxTone("music22.flac", "-r 22050 -c 1 -b 16")); }
void BM_ImportOgg44kStereo(benchmark::State& state) { importMusic(state, soxTone("music44.ogg", "-r 44100 -c 2")); }

void BM_ImportM4a60s(benchmark::State& state) { importMusic(state, ffmpegMusic("music60.m4a", 60, "-c:a aac -b:a 160k")); }
void BM_FfmpegM4a60s(benchmark::State& state) { ffmpegDecode(state, ffmpegMusic("music60.m4a", 60, "-c:a aac -b:a 160k")); }
void BM_ImportMp360s(benchmark::State& state) {
    importMusic(state, ffmpegMusic("music60.mp3", 60, "-c:a libmp3lame -b:a 192k"));
}
void BM_FfmpegMp360s(benchmark::State& state) {
    ffmpegDecode(state, ffmpegMusic("music60.mp3", 60, "-c:a libmp3lame -b:a 192k"));
}
// Streaming: ten minutes cut at the cap should cost what the 60-second file costs.
void BM_ImportMp310MinCutAt60s(benchmark::State& state) {
    importMusic(state, ffmpegMusic("music600.mp3", 600, "-c:a libmp3lame -b:a 192k"));
}

}  // namespace

BENCHMARK(BM_ImportWav48kStereo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportWav44kStereo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportFlac22kMono)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportOgg44kStereo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportM4a60s)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FfmpegM4a60s)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImportMp360s)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FfmpegMp360s)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImportMp310MinCutAt60s)->Unit(benchmark::kMillisecond)->UseRealTime();
