// Opening a long note from the library on the real App (headless): the whole of App::openItem for
// drawing, which holds the frame it is called in, for notes of 1,000 and 9,999 drawn frames. The note
// is closed between iterations (untimed), so one note at a time is in memory.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "bench_app.h"
#include "base/paths.h"
#include "long_note.h"

namespace {

void BM_OpenLongNote(benchmark::State& state) {
    const auto frames = static_cast<std::size_t>(state.range(0));
    const std::string source = benchnote::longNoteFile(frames);
    if (source.empty()) {
        state.SkipWithError("could not write the note");
        return;
    }
    auto app = benchapp::makeApp();
    if (!app->init(0, nullptr)) {
        state.SkipWithError("start-up failed");
        return;
    }
    const std::string folder = base::join(app->library.root, app->library.folder);
    const std::string path = base::join(folder, "0123456789ABCDEF.dulk");
    std::error_code error;
    std::filesystem::copy_file(source, path, std::filesystem::copy_options::overwrite_existing, error);
    app->scanLibrary();
    if (error || app->library.items.size() != 1) {
        state.SkipWithError("the note is not listed");
        return;
    }
    for (auto _ : state) {
        app->openItem(0, true);
        state.PauseTiming();
        const bool opened = app->note.open && app->note.document.frames.size() == frames;
        app->closeOpenNote();
        state.ResumeTiming();
        if (!opened) {
            state.SkipWithError("the note did not open");
            break;
        }
    }
    app->shutdown();
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(source, error)) / 1e6;
}
BENCHMARK(BM_OpenLongNote)->Arg(1000)->Arg(9999)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
