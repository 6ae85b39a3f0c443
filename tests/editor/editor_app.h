// A started App on the headless harness with an open note, for the editor's App glue.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/app_harness.h"

namespace editor_test {

class EditorApp : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(harness.start()); }

    App& app() { return harness.app(); }

    // Makes a note of `frames` blank frames the open note, as opening one does.
    void openNote(std::size_t frames) {
        app().note.document = dulk::Document{};
        app().note.document.frames.resize(frames);
        app().note.open = true;
        app().editor.frame = 0;
        app().editor.layer = 0;
        app().noteReplaced();
    }

    std::uint8_t& pixel(int x, int y, std::uint64_t frame = 0, int layer = 0) {
        return app().note.document.frames[frame].layers[static_cast<std::size_t>(layer)]
                                                       [static_cast<std::size_t>(y) * 640 + static_cast<std::size_t>(x)];
    }

    bool played(const std::string& cue) const {
        for (const auto& entry : harness.played) {
            if (entry.first == cue) return true;
        }
        return false;
    }

    AppHarness harness;
};

}  // namespace editor_test
