// A started harness past the title's fade-in, with helpers to press pad buttons and open a note.
#pragma once

#include <gtest/gtest.h>

#include "support/app_harness.h"

struct KeysFixture {
    AppHarness harness;
    App& app = harness.app();

    KeysFixture() {
        EXPECT_TRUE(harness.start());
        harness.advance(600);
        harness.frame();
        harness.present();
        harness.played.clear();
    }
    // One handling of the keys with these edges and held buttons.
    void press(std::uint32_t pressed, std::uint32_t held = 0, std::uint32_t released = 0) {
        app.pad.pressed = pressed;
        app.pad.held = held | pressed;
        app.pad.released = released;
        app.handleKeys();
        app.pad.pressed = 0;
        app.pad.released = 0;
    }
    // Puts the screen straight on `screen`, without a fade.
    void show(Screen screen) {
        app.screen.current = screen;
        app.screen.target = screen;
        app.screen.phase = 0;
    }
    void openNote(std::size_t frames) {
        app.note.document = dulk::Document{};
        app.note.document.frames.resize(frames);
        app.note.open = true;
        app.note.dirty = false;
        app.editor.frame = 0;
    }
    bool played(const std::string& cue) const {
        for (const auto& entry : harness.played) {
            if (entry.first == cue) return true;
        }
        return false;
    }
};
