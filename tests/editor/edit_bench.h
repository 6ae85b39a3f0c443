// A small editing world for tests: an open note and the editor's state groups, wired through
// one EditContext the way the App wires its own fields.
#pragma once

#include <algorithm>
#include <cstdint>

#include "editor/edit_context.h"

namespace editor_test {

// Tests change the public fields directly and then call context() again, so that the next editing
// call sees the new state.
struct EditBench {
    explicit EditBench(std::size_t frames = 1) { note.frames.resize(frames); }

    // The note pointer is chosen here from `open`, so a context built earlier keeps pointing at
    // the note after `open` turns false. The callback captures this bench, which must therefore
    // outlive the context and stay where it is.
    editor::EditContext context() {
        return editor::EditContext{open ? &note : nullptr, generation, editor, tools, stroke, press, wave, history,
                                   mapping, stabiliser, [this] { ++dirtyCount; }};
    }

    // Refers into note.frames, so take it afresh after frames are added, erased or replaced.
    std::vector<std::uint8_t>& layer(std::uint64_t frame = 0, int index = 0) {
        return note.frames[frame].layers[static_cast<std::size_t>(index)];
    }
    std::uint8_t& at(int x, int y, std::uint64_t frame = 0, int index = 0) {
        return layer(frame, index)[static_cast<std::size_t>(y) * 640 + static_cast<std::size_t>(x)];
    }
    long painted(std::uint64_t frame = 0, int index = 0) {
        const auto& l = layer(frame, index);
        return static_cast<long>(std::count_if(l.begin(), l.end(), [](std::uint8_t v) { return v != 0; }));
    }

    dulk::Document note;
    bool open = true;
    std::uint64_t generation = 1;
    editor::EditorState editor;
    editor::ToolState tools;
    editor::StrokeState stroke;
    editor::PressState press;
    editor::FillWaveState wave;
    editor::HistoryState history;
    editor::CanvasMapping mapping = editor::canvasMapping(1.0f, 0, 0);
    editor::StabiliserSettings stabiliser;
    int dirtyCount = 0;
};

}  // namespace editor_test
