// Notes on disk for the library tests: signed by a fixed identity, with chosen texts and times.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "app/app.h"
#include "note/ids.h"
#include "note/signed_file.h"
#include "support/app_harness.h"
#include "support/note_builders.h"

namespace library_test {

struct NoteSpec {
    std::string title = "Test note";
    std::uint64_t modifiedAt = test_support::kCreatedAt;
    std::uint64_t createdAt = test_support::kCreatedAt;
    std::string noteId = std::string(test_support::kNoteWkid);
    bool locked = false;
    bool allowSpinoffs = true;
    std::size_t frames = 1;
    std::uint8_t seed = 1;  // the identity that made and signs it
};

inline dulk::Document makeNote(const NoteSpec& spec) {
    dulk::Document note = test_support::minimalNote();
    test_support::stampCreator(note, test_support::fixedIdentity(spec.seed), "Maker");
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
    ASSERT_TRUE(dulk::savePublicSignedFile(path, note, test_support::fixedIdentity(seed), error)) << error;
}

inline void writeNote(const std::string& path, const NoteSpec& spec) { writeNote(path, makeNote(spec), spec.seed); }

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

// Lets the title screen's fade-in end so that update() runs its later steps.
inline void settle(AppHarness& harness) {
    harness.advance(600);
    harness.frame();
    harness.present();
}

}  // namespace library_test
