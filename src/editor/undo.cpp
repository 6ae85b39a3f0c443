#include "editor/undo.h"

#include <algorithm>

#include "editor/edit_context.h"

namespace editor {

namespace {

// The layer a step names, or null when the step no longer fits the note.
std::vector<std::uint8_t>* stepLayer(EditContext& c, const UndoState& step) {
    if (c.note == nullptr || step.frame >= c.note->frames.size() || step.layer < 0 || step.layer > 3) return nullptr;
    auto& layer = c.note->frames[step.frame].writableLayer(static_cast<std::size_t>(step.layer));
    if (layer.size() != step.pixels.size()) return nullptr;
    return &layer;
}

// Moves the top step of `from` onto `to` with the layer's current pixels, and restores the step.
bool swapTop(EditContext& c, std::vector<UndoState>& from, std::vector<UndoState>& to) {
    if (c.note == nullptr || from.empty()) return false;
    stopFillWave(c.fillWave);
    while (!from.empty()) {
        UndoState step = std::move(from.back());
        from.pop_back();
        std::vector<std::uint8_t>* layer = stepLayer(c, step);
        if (layer == nullptr) continue;  // never apply a step to a frame that is not there
        UndoState mirror{step.frame, step.layer, *layer, c.history.nextSerial++};
        *layer = std::move(step.pixels);
        to.push_back(std::move(mirror));
        c.editor.frame = step.frame;
        c.editor.layer = step.layer;
        if (c.markDirty) c.markDirty();
        return true;
    }
    return false;
}

void shiftSteps(std::vector<UndoState>& steps, std::uint64_t position) {
    for (UndoState& step : steps) {
        if (step.frame >= position) ++step.frame;
    }
}

void dropAndShiftSteps(std::vector<UndoState>& steps, std::uint64_t erased) {
    std::erase_if(steps, [erased](const UndoState& step) { return step.frame == erased; });
    for (UndoState& step : steps) {
        if (step.frame > erased) --step.frame;
    }
}

}  // namespace

std::uint64_t pushUndo(EditContext& c) {
    std::vector<std::uint8_t>* layer = currentLayer(c);
    if (layer == nullptr) return 0;
    stopFillWave(c.fillWave);
    HistoryState& h = c.history;
    std::vector<std::uint8_t> pixels;
    if (h.undo.size() >= kUndoLimit) {
        // Reuse the oldest step's buffer: it is about to be dropped anyway.
        pixels = std::move(h.undo.front().pixels);
        h.undo.erase(h.undo.begin());
    }
    pixels.assign(layer->begin(), layer->end());
    const std::uint64_t serial = h.nextSerial++;
    h.undo.push_back(UndoState{c.editor.frame, c.editor.layer, std::move(pixels), serial});
    while (h.undo.size() > kUndoLimit) h.undo.erase(h.undo.begin());
    h.redo.clear();
    return serial;
}

bool undo(EditContext& c) { return swapTop(c, c.history.undo, c.history.redo); }

bool redo(EditContext& c) { return swapTop(c, c.history.redo, c.history.undo); }

void shiftHistoryForInsert(HistoryState& history, std::uint64_t position) {
    shiftSteps(history.undo, position);
    shiftSteps(history.redo, position);
}

void shiftHistoryForErase(HistoryState& history, std::uint64_t erased) {
    dropAndShiftSteps(history.undo, erased);
    dropAndShiftSteps(history.redo, erased);
}

void clearHistory(HistoryState& history) {
    history.undo.clear();
    history.redo.clear();
}

}  // namespace editor
