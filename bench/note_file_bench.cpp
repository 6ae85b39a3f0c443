// Saving and loading notes (body coder, signed files, atomic commit) and the layer coder against memcpy.
// Arguments: frames, layer kind (0 empty, 1 a few strokes per layer, 2 noise). Peak memory is the
// process's maximum resident size so far (run one case per process for a per-case figure).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "long_note.h"
#include "note/body_format.h"
#include "note/ids.h"
#include "note/signed_file.h"
#include "note/signing.h"

namespace {

enum Kind { Empty = 0, Strokes = 1, Noise = 2 };

using benchnote::nextRandom;

void fillLayer(std::vector<std::uint8_t>& layer, Kind kind, std::uint32_t& state) {
    if (kind == Noise) {
        for (auto& px : layer) px = static_cast<std::uint8_t>(nextRandom(state));
    } else if (kind == Strokes) {
        benchnote::drawStrokes(layer, state);
    }
}

const dulk::SigningIdentity& signer() {
    static const dulk::SigningIdentity identity = [] {
        dulk::SigningIdentity id;
        dulk::DeviceTag tag;
        tag.fill(1);
        std::string error;
        dulk::createSigningIdentity(tag, id, error);
        return id;
    }();
    return identity;
}

// Notes are cached per shape: building a thousand frames of noise takes longer than saving them.
const dulk::Document& note(std::size_t frames, Kind kind) {
    static std::map<std::pair<std::size_t, int>, dulk::Document> cache;
    auto found = cache.find({frames, kind});
    if (found != cache.end()) return found->second;
    cache.clear();  // keep one large note in memory at a time
    dulk::Document doc;
    dulk::Metadata& m = doc.metadata;
    m.title = "benchmark";
    m.authorId = m.originalAuthorId = m.editorId = dulk::deriveWkid(signer().publicIdentity);
    m.authorIdentity = m.originalAuthorIdentity = m.editorIdentity = signer().publicIdentity;
    m.noteId = m.rootId = "0123456789ABCDEF";
    doc.frames.resize(frames);
    std::uint32_t state = 2463534242u;
    for (auto& frame : doc.frames)
        for (auto& layer : frame.layers) fillLayer(layer, kind, state);
    return cache.emplace(std::make_pair(frames, int{kind}), std::move(doc)).first->second;
}

double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

std::string benchPath() {
    return (std::filesystem::temp_directory_path() / "tamberlino-bench.dulk").string();
}

void finish(benchmark::State& state, std::uint64_t bytesPerIteration) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytesPerIteration));
    state.counters["file_MB"] = static_cast<double>(bytesPerIteration) / 1e6;
    state.counters["peak_RSS_MB"] = peakMegabytes();
}

void BM_Serialize(benchmark::State& state) {
    const dulk::Document& doc = note(static_cast<std::size_t>(state.range(0)), static_cast<Kind>(state.range(1)));
    std::vector<std::uint8_t> body;
    std::string error;
    for (auto _ : state) {
        if (!dulk::serialize(doc, body, error)) {
            state.SkipWithError(("refused: " + error).c_str());
            break;
        }
        benchmark::DoNotOptimize(body.data());
    }
    finish(state, body.size());
}

void BM_Deserialize(benchmark::State& state) {
    const dulk::Document& doc = note(static_cast<std::size_t>(state.range(0)), static_cast<Kind>(state.range(1)));
    std::vector<std::uint8_t> body;
    std::string error;
    if (!dulk::serialize(doc, body, error)) {
        state.SkipWithError(("refused: " + error).c_str());
        return;
    }
    for (auto _ : state) {
        dulk::Document back;
        if (!dulk::deserialize(body, back, error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(back.frames.data());
    }
    finish(state, body.size());
}

// What the library does: sign, commit (with fsync) and read back through the dispatcher.
void BM_SavePublicSigned(benchmark::State& state) {
    const dulk::Document& doc = note(static_cast<std::size_t>(state.range(0)), static_cast<Kind>(state.range(1)));
    const std::string path = benchPath();
    std::string error;
    for (auto _ : state) {
        if (!dulk::savePublicSignedFile(path, doc, signer(), error)) {
            state.SkipWithError(("refused: " + error).c_str());
            break;
        }
    }
    std::error_code ignored;
    finish(state, std::filesystem::file_size(path, ignored));
}

// The benchmark's note saved once as the library saves it; empty (and the state skipped) on failure.
std::string savedNote(benchmark::State& state) {
    const dulk::Document& doc = note(static_cast<std::size_t>(state.range(0)), static_cast<Kind>(state.range(1)));
    const std::string path = benchPath();
    std::string error;
    if (dulk::savePublicSignedFile(path, doc, signer(), error)) return path;
    state.SkipWithError(("refused: " + error).c_str());
    return {};
}

void BM_LoadSignedFile(benchmark::State& state) {
    const std::string path = savedNote(state);
    if (path.empty()) return;
    std::string error;
    for (auto _ : state) {
        dulk::Document back;
        if (!dulk::loadSignedFile(path, back, signer().fileKey, error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(back.frames.data());
    }
    std::error_code ignored;
    finish(state, std::filesystem::file_size(path, ignored));
}

// The anchor for saving and loading: the system's SHA-256 over the same stored file, as a whole process.
void BM_OpensslDgstSha256(benchmark::State& state) {
    const std::string path = savedNote(state);
    if (path.empty()) return;
    const std::string command = "openssl dgst -sha256 " + path + " >/dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("openssl dgst failed");
            break;
        }
    }
    std::error_code ignored;
    finish(state, std::filesystem::file_size(path, ignored));
}

void shapes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"frames", "kind"});
    for (int frames : {1, 100, 1000})
        for (int kind : {Empty, Strokes, Noise}) b->Args({frames, kind});
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Serialize)->Apply(shapes);
BENCHMARK(BM_Deserialize)->Apply(shapes);
BENCHMARK(BM_SavePublicSigned)->Apply(shapes);
BENCHMARK(BM_LoadSignedFile)->Apply(shapes);
BENCHMARK(BM_OpensslDgstSha256)->Apply(shapes)->UseRealTime();

// The layer coder and memcpy on 400 different layers (92 MB, beyond every cache), one layer per
// iteration in turn, each into its own output: the throughput ratio to memcpy is the figure.
constexpr std::size_t kLayerPool = 400;

struct LayerPool {
    std::vector<std::vector<std::uint8_t>> layers;
    std::vector<std::vector<std::uint8_t>> outputs;
};

LayerPool layerPool(Kind kind) {
    LayerPool pool;
    std::uint32_t state = 88172645u;
    for (std::size_t i = 0; i < kLayerPool; ++i) {
        pool.layers.emplace_back(dulk::kLayerSize, 0);
        fillLayer(pool.layers.back(), kind, state);
        pool.outputs.emplace_back(dulk::packedBound(dulk::kLayerSize), 1);  // touched, so no page faults inside
    }
    return pool;
}

void BM_PackLayer(benchmark::State& state) {
    LayerPool pool = layerPool(static_cast<Kind>(state.range(0)));
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(dulk::packLayer(pool.layers[i].data(), dulk::kLayerSize, pool.outputs[i].data()));
        i = (i + 1) % kLayerPool;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * dulk::kLayerSize));
}

void BM_UnpackLayer(benchmark::State& state) {
    LayerPool pool = layerPool(static_cast<Kind>(state.range(0)));
    std::vector<std::size_t> sizes;
    for (std::size_t i = 0; i < kLayerPool; ++i)
        sizes.push_back(dulk::packLayer(pool.layers[i].data(), dulk::kLayerSize, pool.outputs[i].data()));
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            dulk::unpackLayer(pool.outputs[i].data(), sizes[i], pool.layers[i].data(), dulk::kLayerSize));
        benchmark::ClobberMemory();
        i = (i + 1) % kLayerPool;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * dulk::kLayerSize));
}

void BM_MemcpyLayer(benchmark::State& state) {
    LayerPool pool = layerPool(Noise);
    std::size_t i = 0;
    for (auto _ : state) {
        std::memcpy(pool.outputs[i].data(), pool.layers[i].data(), dulk::kLayerSize);
        benchmark::ClobberMemory();
        i = (i + 1) % kLayerPool;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * dulk::kLayerSize));
}

BENCHMARK(BM_PackLayer)->ArgName("kind")->DenseRange(0, 2);
BENCHMARK(BM_UnpackLayer)->ArgName("kind")->DenseRange(0, 2);
BENCHMARK(BM_MemcpyLayer);

}  // namespace
