// Scanning a library folder of 200 notes of 24 frames: a cold scan, which reads and verifies every
// note, against the rescan that follows one autosave, which reads only the note just written. And the
// cold scan of 10, 100 and 1,000 such notes against reading and hashing the same files with `cat`
// and `openssl dgst -sha256`.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/text.h"
#include "library/scan.h"
#include "note/ids.h"
#include "note/signed_file.h"
#include "note/signing.h"

namespace {

constexpr int kFrames = 24;

// A drawing that changes from frame to frame, so that the layers' run-length coding has work.
dulk::Frame drawnFrame(int note, int index) {
    dulk::Frame frame;
    for (int y = 0; y < dulk::kCanvasHeight; ++y) {
        for (int x = 0; x < dulk::kCanvasWidth; ++x) {
            const std::size_t p = static_cast<std::size_t>(y) * dulk::kCanvasWidth + static_cast<std::size_t>(x);
            if ((x + index * 7) % 40 < 6) frame.layers[0][p] = 3;
            if ((y + note) % 30 < 4) frame.layers[1][p] = static_cast<std::uint8_t>(4 + index % 6);
            if ((x - 320) * (x - 320) + (y - 180) * (y - 180) < 900 * (1 + index % 5)) frame.layers[2][p] = 41;
        }
    }
    return frame;
}

class Library {
public:
    explicit Library(int notes) {
        char pattern[] = "/tmp/library-bench-XXXXXX";
        folder_ = ::mkdtemp(pattern);
        dulk::DeviceTag tag{};
        tag.fill(0x5A);
        std::string error;
        if (!dulk::createSigningIdentity(tag, identity_, error)) std::abort();
        const std::string wkid = dulk::deriveWkid(identity_.publicIdentity);
        for (int n = 0; n < notes; ++n) {
            dulk::Document note;
            dulk::Metadata& m = note.metadata;
            m.title = "Note " + std::to_string(n);
            m.authorName = m.originalAuthorName = m.editorName = "Bench";
            m.authorId = m.originalAuthorId = m.editorId = wkid;
            m.authorIdentity = m.originalAuthorIdentity = m.editorIdentity = identity_.publicIdentity;
            const std::uint8_t id[8] = {0xB0, 0x0C, 0, 0, 0, 0, static_cast<std::uint8_t>(n >> 8),
                                        static_cast<std::uint8_t>(n)};
            m.noteId = m.rootId = base::hexText(id, sizeof id, true);
            m.createdAt = m.modifiedAt = 1700000000 + static_cast<std::uint64_t>(n);
            for (int f = 0; f < kFrames; ++f) note.frames.push_back(drawnFrame(n, f));
            const std::string path = folder_ + "/" + m.noteId + ".dulk";
            if (!dulk::savePublicSignedFile(path, note, identity_, error)) std::abort();
            // Notes of a library are older than the scan's two-second window for fresh writes.
            const timespec old[2] = {{1700000000, 0}, {1700000000, 0}};
            ::utimensat(AT_FDCWD, path.c_str(), old, 0);
            paths_.push_back(path);
            if (n == 0) first_ = std::move(note);
        }
    }
    ~Library() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    const std::string& folder() const { return folder_; }

    std::vector<Item> scan(library::ScanCache& cache, library::ScanCounts* counts = nullptr) const {
        return library::scanFolder(folder_, identity_.fileKey, "Untitled", cache, counts);
    }
    // What an autosave writes: the first note again, with a new edit time.
    void autosave() {
        ++first_.metadata.modifiedAt;
        std::string error;
        if (!dulk::savePublicSignedFile(paths_[0], first_, identity_, error)) std::abort();
    }

private:
    std::string folder_;
    dulk::SigningIdentity identity_;
    std::vector<std::string> paths_;
    dulk::Document first_;
};

Library& library200() {
    static Library library(200);
    return library;
}

// Libraries of other sizes, each made once on first use.
const Library& libraryOf(int notes) {
    static std::map<int, std::unique_ptr<Library>> made;
    auto& library = made[notes];
    if (!library) library = std::make_unique<Library>(notes);
    return *library;
}

// Scans library from an empty cache once per iteration.
void coldScans(benchmark::State& state, const Library& library) {
    std::size_t listed = 0;
    for (auto _ : state) {
        library::ScanCache cache;
        listed = library.scan(cache).size();
        benchmark::DoNotOptimize(listed);
    }
    state.counters["notes"] = static_cast<double>(listed);
}

void BM_ColdScan(benchmark::State& state) { coldScans(state, library200()); }
BENCHMARK(BM_ColdScan)->Unit(benchmark::kMillisecond);

void BM_RescanAfterAutosave(benchmark::State& state) {
    Library& library = library200();
    library::ScanCache cache;
    library.scan(cache);
    library::ScanCounts counts;
    std::size_t listed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        library.autosave();
        counts = {};
        state.ResumeTiming();
        listed = library.scan(cache, &counts).size();
        benchmark::DoNotOptimize(listed);
    }
    state.counters["notes"] = static_cast<double>(listed);
    state.counters["read"] = static_cast<double>(counts.read);
}
BENCHMARK(BM_RescanAfterAutosave)->Unit(benchmark::kMillisecond);

void BM_ColdScanOf(benchmark::State& state) { coldScans(state, libraryOf(static_cast<int>(state.range(0)))); }
BENCHMARK(BM_ColdScanOf)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Runs command once per iteration, as a whole process.
void runEachIteration(benchmark::State& state, const std::string& command) {
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) state.SkipWithError(("failed: " + command).c_str());
    }
    state.counters["notes"] = static_cast<double>(state.range(0));
}

// The anchor: reading every note file and hashing all of their bytes, with the system's tools.
void BM_CatAndSha256(benchmark::State& state) {
    const Library& library = libraryOf(static_cast<int>(state.range(0)));
    runEachIteration(state, "cat " + library.folder() + "/*.dulk | openssl dgst -sha256 >/dev/null");
    std::uintmax_t bytes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(library.folder())) bytes += entry.file_size();
    state.counters["library_MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_CatAndSha256)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same without the pipe: openssl reads the files itself.
void BM_OpensslDgstOfFiles(benchmark::State& state) {
    const Library& library = libraryOf(static_cast<int>(state.range(0)));
    runEachIteration(state, "openssl dgst -sha256 " + library.folder() + "/*.dulk >/dev/null");
}
BENCHMARK(BM_OpensslDgstOfFiles)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
