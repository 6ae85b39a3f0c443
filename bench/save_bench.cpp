// Saving a long drawn note on a started App (SDL's dummy drivers, the software renderer), opened from
// the library as a user opens it: the frame that holds the autosave after a stroke changed one layer,
// and the first library frame after the note was saved and closed (its thumbnail included).
// range(0) is the frame count. A note takes 0.9 MB a frame in memory (9 GB at 9,999 frames): run the
// largest alone, under `flock /tmp/tamberlino-bigmem.lock`.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <thread>

#include "bench_app.h"
#include "editor/edit_context.h"
#include "long_note.h"

namespace {

// A started App showing the canvas of a long note opened from its library and saved once since.
struct Session {
    std::unique_ptr<App> app = benchapp::makeApp();
    bool ok = false;

    explicit Session(std::size_t frames) {
        const std::string file = benchnote::longNoteFile(frames);
        if (file.empty() || !app->init(0, nullptr)) return;
        app->seams.manualClock = true;
        app->seams.ticks = 100000;
        app->finishLibraryScan(true);
        std::error_code error;
        const std::string folder = app->library.root + "/" + app->library.folder;
        std::filesystem::copy_file(file, folder + "/0123456789ABCDEF.dulk",
                                   std::filesystem::copy_options::overwrite_existing, error);
        app->scanLibrary();
        app->openItem(0, true);
        if (!app->note.open) return;
        app->editor.frame = frames / 2;
        app->screen.current = Screen::Canvas;
        app->screen.phase = 0;
        ok = app->saveDocument(true);
        settle();
    }
    ~Session() { app->shutdown(); }

    // One stroke's worth of change to the current layer, made as the editor makes it.
    void stroke(int n) {
        auto context = app->editContext();
        std::vector<std::uint8_t>* layer = editor::currentLayer(context);
        for (int x = 0; x < 60; ++x) (*layer)[static_cast<std::size_t>((100 + n % 200) * 640 + 200 + x)] = 5;
        app->markDirty();
    }
    // Frames until the note is clean again (a save still writing finishes first).
    void settle() {
        for (int i = 0; i < 100000 && app->note.dirty; ++i) {
            app->runFrame();
            if (app->note.dirty) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
};

// The session of `frames` frames; one long note in memory at a time.
Session* session(benchmark::State& state) {
    static std::unique_ptr<Session> kept;
    static std::size_t keptFrames = 0;
    const auto frames = static_cast<std::size_t>(state.range(0));
    if (keptFrames != frames) {
        kept.reset();
        kept = std::make_unique<Session>(frames);
        keptFrames = frames;
    }
    if (!kept->ok) {
        state.SkipWithError("could not open and save the note");
        return nullptr;
    }
    kept->app->screen.current = Screen::Canvas;
    return kept.get();
}

double since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The frame in which the autosave comes due, 1.6 s after a stroke. range(1): 1 when the note was
// saved before (only the stroked layer is packed again), 0 for the first save after the note was
// opened (every layer is packed).
void BM_AutosaveFrame(benchmark::State& state) {
    Session* s = session(state);
    if (s == nullptr) return;
    App& app = *s->app;
    int n = 0;
    double settleMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (state.range(1) == 0) {
            for (dulk::Frame& frame : app.note.document.frames) frame.packed = {};
        }
        s->stroke(n++);
        app.runFrame();
        app.seams.ticks += 1600;
        state.ResumeTiming();
        app.runFrame();
        state.PauseTiming();
        const auto start = std::chrono::steady_clock::now();
        s->settle();
        settleMs = since(start);
        if (app.note.dirty) state.SkipWithError("the autosave did not finish");
        state.ResumeTiming();
    }
    state.counters["save_done_after_ms"] = settleMs;
    std::error_code error;
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(app.note.path, error)) / 1e6;
}
BENCHMARK(BM_AutosaveFrame)->ArgsProduct({{1000, 9999}, {1, 0}})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);

// The library frame in which the saved note is closed, as the canvas's close does it, and the next
// one: the closed note's card shows its thumbnail, which its save dropped, and its frames are given
// back. The note is opened again between iterations (untimed), once its frames are gone.
void BM_FirstLibraryFrameAfterSave(benchmark::State& state) {
    Session* s = session(state);
    if (s == nullptr) return;
    App& app = *s->app;
    int n = 0;
    double closeMs = 0;
    double nextMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s->stroke(n++);
        app.saveDocument(true);
        state.ResumeTiming();
        const auto closing = std::chrono::steady_clock::now();
        app.closeOpenNote();
        closeMs = since(closing);
        app.screen.current = Screen::Library;  // as when the fade has ended (the clock stands still)
        app.screen.phase = 0;
        app.runFrame();
        state.PauseTiming();
        const auto start = std::chrono::steady_clock::now();
        app.runFrame();
        nextMs = since(start);
        if (app.note.open) {
            state.SkipWithError("the note did not close");
            break;
        }
        app.releasedDocuments.wait();
        app.openItem(0, true);
        if (!app.note.open) {
            state.SkipWithError(("the note did not open again: " + app.toast.text).c_str());
            break;
        }
        app.editor.frame = static_cast<std::uint64_t>(state.range(0) / 2);
        app.screen.current = Screen::Canvas;
        state.ResumeTiming();
    }
    state.counters["close_ms"] = closeMs;
    state.counters["next_frame_ms"] = nextMs;
}
BENCHMARK(BM_FirstLibraryFrameAfterSave)->Arg(1000)->Arg(9999)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

}  // namespace
