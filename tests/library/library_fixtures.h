// Notes on disk for the library tests: signed by a fixed identity, with chosen texts and times.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "app/app.h"
#include "note/ids.h"
#include "note/signed_file.h"
#include "support/app_harness.h"
#include "support/note_builders.h"

namespace library_test {

struct NoteSpec {
    std::string title = "Test note";
    std::uint64_t modifiedAt = testsupport::kCreatedAt;
    std::uint64_t createdAt = testsupport::kCreatedAt;
    std::string noteId = std::string(testsupport::kNoteWkid);
    bool locked = false;
    bool allowSpinoffs = true;
    std::size_t frames = 1;
    std::uint8_t seed = 1;  // the identity that made and signs it
};

inline dulk::Document makeNote(const NoteSpec& spec) {
    dulk::Document note = testsupport::minimalNote();
    testsupport::stampCreator(note, testsupport::fixedIdentity(spec.seed), "Maker");
    dulk::Metadata& m = note.metadata;
    m.title = spec.title;
    m.noteId = m.rootId = spec.noteId;
    m.createdAt = spec.createdAt;
    m.modifiedAt = spec.modifiedAt;
    m.locked = spec.locked;
    m.allowSpinoffs = spec.allowSpinoffs;
    note.frames.resize(spec.frames);
    return note;
}

inline void writeNote(const std::string& path, const dulk::Document& note, std::uint8_t seed = 1) {
    std::string error;
    ASSERT_TRUE(dulk::savePublicSignedFile(path, note, testsupport::fixedIdentity(seed), error)) << error;
}

inline void writeNote(const std::string& path, const NoteSpec& spec) { writeNote(path, makeNote(spec), spec.seed); }

// Fills the current folder with count notes, each with a drawing of its own (a sky, a disc and a
// stripe in colours that change from note to note), the second one locked; then scans.
inline void addDrawnNotes(App& app, int count) {
    static const char* const titles[] = {"Sunrise walk", "Bouncing ball", "Rainy day", "Paper plane",
                                         "Night train", "Garden", "Lighthouse", "Snowman"};
    for (int n = 0; n < count; ++n) {
        char id[17];
        std::snprintf(id, sizeof id, "%016X", 0xD000 + n);
        NoteSpec spec{.title = titles[n % 8],
                      .modifiedAt = testsupport::kCreatedAt + 1000 - static_cast<std::uint64_t>(n),
                      .noteId = id,
                      .locked = n == 1,
                      .frames = 2};
        dulk::Document note = makeNote(spec);
        note.metadata.description = "A short animation number " + std::to_string(n + 1);
        for (auto& frame : note.frames) {
            for (int y = 0; y < dulk::kCanvasHeight; ++y) {
                for (int x = 0; x < dulk::kCanvasWidth; ++x) {
                    const std::size_t p = static_cast<std::size_t>(y) * dulk::kCanvasWidth + static_cast<std::size_t>(x);
                    frame.layers[3][p] = static_cast<std::uint8_t>(20 + 9 * n);
                    const int dx = x - 160 - 45 * n;
                    const int dy = y - 180;
                    if (dx * dx + dy * dy < 70 * 70) frame.layers[1][p] = static_cast<std::uint8_t>(3 + n);
                    if (y > 290 && y < 320) frame.layers[0][p] = 1;
                }
            }
        }
        writeNote(app.library.root + "/" + app.library.folder + "/" + id + ".dulk", note, spec.seed);
    }
    app.scanLibrary();
}

// The current library folder of a started App.
inline std::string currentFolder(const App& app) { return app.library.root + "/" + app.library.folder; }

// Makes note the open, changed note of the App, as if it had just been edited.
inline void openChanged(App& app, dulk::Document note, const std::string& path = "") {
    app.note.document = std::move(note);
    app.note.path = path;
    app.note.open = true;
    app.note.dirty = true;
    app.note.changedTicks = app.now();
}

// Makes screen the current one with no fade under way, so that its widgets take clicks.
inline void showScreen(App& app, Screen screen) {
    app.screen.current = app.screen.target = screen;
    app.screen.phase = 0;
}

// One release of the pointer at (x, y) seen by the next draw, as a click's last frame.
inline void releaseAt(App& app, int x, int y) {
    app.input.pointerX = x;
    app.input.pointerY = y;
    app.input.held = false;
    app.input.pressed = false;
    app.input.released = true;
    app.input.consumed = false;
}

// Lets the title screen's fade-in end so that update() runs its later steps.
inline void settle(AppHarness& harness) {
    harness.advance(600);
    harness.frame();
    harness.present();
}

}  // namespace library_test
