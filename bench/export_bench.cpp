// Export speed and memory: MP4 of 300 and 1,000 frames and GIF of 200 frames, beside ffmpeg encoding
// the same frames (raw RGB or PNG input) to Motion JPEG and gifsicle / ImageMagick assembling the same
// animation. Wall-clock times; "peak_extra_MiB" is the growth of the peak resident size during one
// export; the raw-input comparison also reports both videos' PSNR against the frames (dB, RGB).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "note/composite.h"
#include "note/export.h"
#include "note/model.h"

namespace {

namespace fs = std::filesystem;

// Frames with an opaque background, moving shapes on every layer and a band of noise, so the
// picture is neither trivial to compress nor pure noise.
dulk::Frame makeFrame(int f) {
    dulk::Frame frame;
    std::uint32_t seed = 977u * static_cast<std::uint32_t>(f) + 1u;
    for (int y = 0; y < dulk::kCanvasHeight; ++y) {
        for (int x = 0; x < dulk::kCanvasWidth; ++x) {
            const auto p = static_cast<std::size_t>(y * dulk::kCanvasWidth + x);
            frame.layers[3][p] = static_cast<std::uint8_t>(16 + ((x + y + f) / 8) % 240);
            if (std::abs(x - 320 - (f % 200)) + std::abs(y - 180) < 90) frame.layers[2][p] = 3;
            if ((x / 40 + y / 40 + f / 4) % 5 == 0) frame.layers[1][p] = 8;
            if (y >= 300 && y < 330) {
                seed = seed * 1664525u + 1013904223u;
                frame.layers[0][p] = static_cast<std::uint8_t>(1 + (seed >> 24) % 15);
            }
        }
    }
    return frame;
}

const dulk::Document& note(std::size_t frames) {
    static std::map<std::size_t, std::unique_ptr<dulk::Document>> notes;
    auto& slot = notes[frames];
    if (!slot) {
        slot = std::make_unique<dulk::Document>();
        for (std::size_t f = 0; f < frames; ++f) slot->frames.push_back(makeFrame(static_cast<int>(f)));
    }
    return *slot;
}

long statusKib(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::string(key).size());
    }
    return 0;
}

// Resets the peak resident size to the current one (Linux: "5" into clear_refs).
void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct Workspace {
    fs::path folder;
    Workspace() {
        std::string pattern = (fs::temp_directory_path() / "tamberlino-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) folder = pattern;
    }
    ~Workspace() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    std::string file(const std::string& name) const { return (folder / name).string(); }
};

template <typename Export>
void runExport(benchmark::State& state, Export exportNote, const char* name) {
    const dulk::Document& doc = note(static_cast<std::size_t>(state.range(0)));
    Workspace work;
    double extra = 0;
    for (auto _ : state) {
        resetPeak();
        const long before = statusKib("VmRSS:");
        std::string error;
        if (!exportNote(doc, work.file(name), error)) state.SkipWithError(error.c_str());
        extra = std::max(extra, static_cast<double>(statusKib("VmHWM:") - before) / 1024.0);
    }
    state.counters["peak_extra_MiB"] = extra;
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(state.range(0)) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    state.counters["file_MiB"] = static_cast<double>(fs::file_size(work.file(name))) / (1024.0 * 1024.0);
}

void BM_ExportMp4(benchmark::State& state) { runExport(state, dulk::exportMp4, "out.mp4"); }
BENCHMARK(BM_ExportMp4)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_ExportGif(benchmark::State& state) { runExport(state, dulk::exportGif, "out.gif"); }
BENCHMARK(BM_ExportGif)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The note's frames as numbered PNG files (and, for gifsicle, one-frame GIF files).
void writeFrames(const Workspace& work, std::size_t frames, bool gifs) {
    const dulk::Document& doc = note(frames);
    dulk::Document one;
    for (std::size_t f = 0; f < frames; ++f) {
        one.frames.assign(1, doc.frames[f]);
        char name[32];
        std::snprintf(name, sizeof name, "f%04zu", f);
        std::string error;
        dulk::exportPngCover(one, work.file(std::string(name) + ".png"), error);
        if (gifs) dulk::exportGif(one, work.file(std::string(name) + ".gif"), error);
    }
}

void runTool(benchmark::State& state, const std::string& command) {
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) state.SkipWithError(command.c_str());
    }
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(state.range(0)) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

void BM_FfmpegMjpegFromPng(benchmark::State& state) {
    Workspace work;
    writeFrames(work, static_cast<std::size_t>(state.range(0)), false);
    runTool(state, "ffmpeg -nostdin -v error -y -framerate 12 -i " + work.file("f%04d.png") +
                       " -c:v mjpeg -q:v 4 -pix_fmt yuvj420p " + work.file("ffmpeg.mp4"));
}
BENCHMARK(BM_FfmpegMjpegFromPng)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// The note's frames over white as one file of raw RGB, what ffmpeg reads with -f rawvideo.
void writeRawFrames(const std::string& path, std::size_t frames) {
    const dulk::Document& doc = note(frames);
    std::ofstream out(path, std::ios::binary);
    std::vector<std::uint8_t> rgba(dulk::kLayerSize * 4);
    std::vector<char> rgb(dulk::kLayerSize * 3);
    for (std::size_t f = 0; f < frames; ++f) {
        dulk::compositeFrameOverWhite(doc.frames[f], doc.palette, rgba.data(), dulk::kCanvasWidth * 4);
        for (std::size_t p = 0; p < dulk::kLayerSize; ++p)
            for (std::size_t c = 0; c < 3; ++c) rgb[p * 3 + c] = static_cast<char>(rgba[p * 4 + c]);
        out.write(rgb.data(), static_cast<std::streamsize>(rgb.size()));
    }
}

// PSNR (RGB, all frames together) of a video against the raw frames it was made from, frame by frame
// in order: the video is decoded to raw RGB by ffmpeg. 0 when it cannot be decoded or sizes differ.
double psnr(const std::string& video, const std::string& raw) {
    const std::string decoded = raw + ".decoded";
    if (std::system(("ffmpeg -nostdin -v error -y -i " + video + " -f rawvideo -pix_fmt rgb24 " + decoded).c_str()) != 0)
        return 0;
    std::ifstream a(decoded, std::ios::binary);
    std::ifstream b(raw, std::ios::binary);
    std::vector<char> x(1 << 20);
    std::vector<char> y(1 << 20);
    double squares = 0;
    std::uint64_t count = 0;
    while (a.read(x.data(), static_cast<std::streamsize>(x.size())) || a.gcount() > 0) {
        const auto got = static_cast<std::size_t>(a.gcount());
        if (!b.read(y.data(), static_cast<std::streamsize>(got))) return 0;
        for (std::size_t i = 0; i < got; ++i) {
            const double d = static_cast<double>(static_cast<std::uint8_t>(x[i])) - static_cast<std::uint8_t>(y[i]);
            squares += d * d;
        }
        count += got;
    }
    std::remove(decoded.c_str());
    if (count == 0 || b.peek() != std::char_traits<char>::eof()) return 0;
    return squares == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * static_cast<double>(count) / squares);
}

// ffmpeg encoding the note's frames, composited over white, from raw RGB to Motion JPEG with its
// default threads; beside it the quality of both videos.
void BM_FfmpegMjpegFromRaw(benchmark::State& state) {
    Workspace work;
    const auto frames = static_cast<std::size_t>(state.range(0));
    const std::string raw = work.file("frames.rgb");
    writeRawFrames(raw, frames);
    runTool(state, "ffmpeg -nostdin -v error -y -f rawvideo -pix_fmt rgb24 -s 640x360 -framerate 12 -i " + raw +
                       " -c:v mjpeg -q:v 4 " + work.file("ffmpeg.mp4"));
    std::string error;
    dulk::exportMp4(note(frames), work.file("ours.mp4"), error);
    state.counters["psnr_ffmpeg_dB"] = psnr(work.file("ffmpeg.mp4"), raw);
    state.counters["psnr_ours_dB"] = psnr(work.file("ours.mp4"), raw);
}
BENCHMARK(BM_FfmpegMjpegFromRaw)->Arg(300)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_GifsicleAssemble(benchmark::State& state) {
    Workspace work;
    writeFrames(work, static_cast<std::size_t>(state.range(0)), true);
    runTool(state, "gifsicle --no-warnings --loop --delay 8 --disposal background " + work.file("f*.gif") + " -o " +
                       work.file("gifsicle.gif"));
}
BENCHMARK(BM_GifsicleAssemble)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ImageMagickGifFromPng(benchmark::State& state) {
    Workspace work;
    writeFrames(work, static_cast<std::size_t>(state.range(0)), false);
    runTool(state, "convert -delay 8 -loop 0 -dispose Background " + work.file("f*.png") + " " +
                       work.file("magick.gif"));
}
BENCHMARK(BM_ImageMagickGifFromPng)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
