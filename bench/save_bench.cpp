// Saving a long drawn note on a started App (SDL's dummy drivers, the software renderer): the frame
// that holds the autosave after a stroke changed one layer, and the first library frame after the
// note was saved (its thumbnail included). range(0) is the frame count. Each case holds a note of
// 0.9 MB a frame in memory (9 GB at 9,999 frames): run the largest alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <thread>

#include "bench_app.h"
#include "editor/edit_context.h"

namespace {

std::uint32_t nextRandom(std::uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// A few pen strokes on two layers of each frame, so that a thousand frames make a file of about
// 17 MB, as drawn notes of that length do.
void drawFrame(dulk::Frame& frame, std::uint32_t& state) {
    for (std::size_t l = 0; l < 2; ++l) {
        auto& layer = frame.layers[(l + state) % 4];
        for (int stroke = 0; stroke < 4; ++stroke) {
            int x = static_cast<int>(nextRandom(state) % 600) + 20;
            int y = static_cast<int>(nextRandom(state) % 320) + 20;
            const auto ink = static_cast<std::uint8_t>(1 + nextRandom(state) % 15);
            for (int step = 0; step < 220; ++step) {
                x = std::clamp(x + static_cast<int>(nextRandom(state) % 5) - 2, 2, 637);
                y = std::clamp(y + static_cast<int>(nextRandom(state) % 5) - 2, 2, 357);
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dx = -2; dx <= 2; ++dx) layer[static_cast<std::size_t>((y + dy) * 640 + (x + dx))] = ink;
            }
        }
    }
}

// A started App showing the canvas of an open note of `frames` drawn frames, saved once.
struct Session {
    std::unique_ptr<App> app = benchapp::makeApp();
    bool ok = false;

    explicit Session(std::size_t frames) {
        if (!app->init(0, nullptr)) return;
        app->seams.manualClock = true;
        app->seams.ticks = 100000;
        dulk::Document& note = app->note.document;
        note = dulk::Document{};
        dulk::Metadata& m = note.metadata;
        m.title = "Long drawn note";
        m.authorName = m.originalAuthorName = m.editorName = app->user.nickname;
        m.authorId = m.originalAuthorId = m.editorId = app->user.wkid;
        m.authorIdentity = m.originalAuthorIdentity = m.editorIdentity = app->user.identity.publicIdentity;
        m.noteId = m.rootId = "0123456789ABCDEF";
        m.createdAt = m.modifiedAt = 1700000000;
        note.frames.resize(frames);
        std::uint32_t state = 2463534242u;
        for (auto& frame : note.frames) drawFrame(frame, state);
        app->note.open = true;
        app->noteReplaced();
        app->note.dirty = true;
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

std::unique_ptr<Session>& session(std::size_t frames) {
    static std::unique_ptr<Session> kept;
    static std::size_t keptFrames = 0;
    if (keptFrames != frames) {
        kept.reset();  // one long note in memory at a time
        kept = std::make_unique<Session>(frames);
        keptFrames = frames;
    }
    return kept;
}

double since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The frame in which the autosave comes due, 1.6 s after a stroke. range(1): 1 when the note was
// saved before (only the stroked layer is packed again), 0 for the first save after the note was
// opened (every layer is packed).
void BM_AutosaveFrame(benchmark::State& state) {
    Session& s = *session(static_cast<std::size_t>(state.range(0)));
    if (!s.ok) {
        state.SkipWithError("could not set up the note");
        return;
    }
    App& app = *s.app;
    int n = 0;
    double settleMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        app.screen.current = Screen::Canvas;
        if (state.range(1) == 0) {
            for (dulk::Frame& frame : app.note.document.frames) frame.packed = {};
        }
        s.stroke(n++);
        app.runFrame();
        app.seams.ticks += 1600;
        state.ResumeTiming();
        app.runFrame();
        state.PauseTiming();
        const auto start = std::chrono::steady_clock::now();
        s.settle();
        settleMs = since(start);
        if (app.note.dirty) state.SkipWithError("the autosave did not finish");
        state.ResumeTiming();
    }
    state.counters["save_done_after_ms"] = settleMs;
    std::error_code error;
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(app.note.path, error)) / 1e6;
}
BENCHMARK(BM_AutosaveFrame)->ArgsProduct({{1000, 9999}, {1, 0}})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);

// The first library frame after the saved note was closed (as the sequence screen's close does):
// the closed note's card shows its thumbnail, which its save dropped.
void BM_FirstLibraryFrameAfterSave(benchmark::State& state) {
    Session& s = *session(static_cast<std::size_t>(state.range(0)));
    if (!s.ok) {
        state.SkipWithError("could not set up the note");
        return;
    }
    App& app = *s.app;
    int n = 0;
    double nextMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        app.screen.current = Screen::Canvas;
        s.stroke(n++);
        app.saveDocument(true);
        s.settle();
        // Closed without freeing the note, which the next iteration opens again.
        dulk::Document kept = std::move(app.note.document);
        const std::string path = app.note.path;
        app.note.open = false;
        app.note.path.clear();
        app.note.document = dulk::Document{};
        app.noteReplaced();
        app.screen.current = Screen::Library;
        state.ResumeTiming();
        app.runFrame();
        state.PauseTiming();
        const auto start = std::chrono::steady_clock::now();
        app.runFrame();
        nextMs = since(start);
        app.note.document = std::move(kept);
        app.note.path = path;
        app.note.open = true;
        app.noteReplaced();
        state.ResumeTiming();
    }
    state.counters["next_frame_ms"] = nextMs;
}
BENCHMARK(BM_FirstLibraryFrameAfterSave)->Arg(1000)->Arg(9999)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);

}  // namespace
