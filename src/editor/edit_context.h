// The editing cursor, the frame clipboard and the view of the open note that every editing
// operation works on. The App hands its own state groups in; tests build one over local state.
#pragma once

#include <cstdint>
#include <functional>

#include "editor/fill.h"
#include "editor/paint.h"
#include "editor/stroke.h"
#include "editor/undo.h"
#include "note/model.h"

namespace editor {

struct EditorState {
    std::uint64_t frame = 0;
    std::int32_t layer = 0;  // 0 is drawn on top
    std::int32_t ink = 2;
};

struct ClipboardState {
    dulk::Frame frame;
    bool full = false;
};

struct EditContext {
    dulk::Document* note = nullptr;  // the open note, null when none is open
    std::uint64_t noteGeneration = 0;  // changes whenever another note becomes the open note
    EditorState& editor;
    ToolState& tools;
    StrokeState& stroke;
    PressState& press;
    FillWaveState& fillWave;
    HistoryState& history;
    CanvasMapping mapping;
    StabiliserSettings stabiliser;
    std::function<void()> markDirty;
};

// The current layer of the open note, to be changed, or null when there is none (no note, frame
// past the end, layer outside 0..3 or a layer of the wrong size). Its packed code is dropped.
std::vector<std::uint8_t>* currentLayer(EditContext& context);

}  // namespace editor
